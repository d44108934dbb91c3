#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace ferlune {

// Where the tray panel opens: under the tray icon when the icon sits in the top half of its screen (a panel at
// the top), above it otherwise, centred on the icon; at the pointer when the tray host tells nothing of the icon.
// Always inside the screen's available area, so that no part of the panel is off screen.
struct PanelPlacement {
    // Space between the icon and the panel.
    static constexpr int gap = 4;

    // The panel's top-left corner in desktop coordinates. `size` is taken as already capped to `available`.
    static QPoint origin(std::optional<QRect> icon, QPoint pointer, QRect available, QSize size);
    // The panel's size once its height is capped to the available area; the width stays.
    static QSize capped(QSize wanted, QRect available);
};

} // namespace ferlune
