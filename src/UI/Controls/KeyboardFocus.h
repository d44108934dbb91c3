#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace ferlune {

// How the views show and follow the keyboard focus, whatever the desktop's style draws by itself.
namespace KeyboardFocus {

// Whether `widget` should show a focus ring now: it has the focus and its window was last moved through with the
// keyboard, as the styles decide for their own controls (a click gives focus without a ring).
bool shown(const QWidget* widget);
// Draws the focus ring along the inside of `rect`: a two-pixel outline in the accent colour, kept visible against
// the window background.
void drawRing(QPainter& painter, const QWidget* widget, const QRectF& rect, double radius);
// Draws the ring inside `target`'s edge while shown(target), over everything in it: for a control whose painting
// is not ours (a scroll area, a list).
void ringWhenFocused(QWidget* target, double radius = 4);
// Puts the tab stops under `root` right after `first` in the Tab order, in the order of `root`'s layouts (rows
// left to right, columns top to bottom, as they are drawn), whenever they were made; returns the last one placed
// (`first` when there is none). Widgets made after the rest of a window join the end of its Tab order otherwise.
QWidget* chainInLayoutOrder(QWidget* first, QWidget* root);
// Return and Enter click the button that has the focus anywhere under `root`, as Space does; a button that takes
// Return itself (a dialog's default button) keeps it.
void clickOnReturn(QWidget* root);

} // namespace KeyboardFocus
} // namespace ferlune
