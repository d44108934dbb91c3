#pragma once

#include "GestureCore/Rect.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace ferlune {

// A floating panel for the on-screen displays: frameless, above every window including full-screen ones, on
// every desktop, never taking focus and, unless switched off, transparent to input. It bypasses the window manager,
// which is what keeps it on every desktop and out of the task switcher. Paints a dark rounded background.
class OverlayPanel : public QWidget {
public:
    static constexpr int cornerRadius = 22;
    // The panel's fill, translucent over the desktop.
    static QColor backgroundColor() { return {32, 32, 36, 220}; }

    explicit OverlayPanel(QWidget* parent = nullptr);

    // Whether clicks and the pointer pass through the panel to the windows below, at the X level (on by default).
    // A panel that takes the mouse switches it off.
    void setInputTransparent(bool transparent);
    bool isInputTransparent() const;

    // The usable area of the screen under the pointer, in desktop coordinates.
    static std::optional<Rect> screenUnderPointer();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ferlune
