#pragma once

class QWidget;

namespace ferlune {

// Keeps a slider or a combo box on a scrolling page from taking the mouse wheel on its way past: the control takes
// the wheel only once the user has given it focus (a click or Tab); until then the wheel scrolls the page around
// it. A wheel never gives the control focus.
void ignoreWheelUnlessFocused(QWidget* control);

} // namespace ferlune
