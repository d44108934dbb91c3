#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

namespace ferlune {

// The tray icon's picture and tooltip, drawn fresh from the state at every redraw.
namespace StatusIcon {

struct Inputs {
    bool paused = false;
    // The permission is missing, or touch input is not running.
    bool problem = false;
    // Push-to-talk holds the microphone open.
    bool talking = false;
    bool micMuted = false;
    bool outputMuted = false;
};

// Size in points of the drawn trackpad.
constexpr int width = 20;
constexpr int height = 16;

// The small trackpad: an outline with two bars, dashed and without bars when paused, a diagonal stroke when the
// output is muted, a dot at the top right when something needs attention. Drawn in `color` at `scale` pixels per
// point. Linux trays do not recolour icons, so the caller passes the desktop's text colour.
QImage make(bool paused, bool problem, bool muted, const QColor& color, qreal scale = 4);
// The same drawing filling the width of a square `side` pixels wide, centred, at device pixel ratio 1.
QImage square(bool paused, bool problem, bool muted, const QColor& color, int side);
// The square sizes the icon carries. A StatusNotifier host is sent each as it stands and picks the nearest to its
// panel; an XEmbed tray scales the nearest to its slot.
inline constexpr int sizes[] = {16, 22, 24, 32, 48, 64};
// The microphone symbol while talking or while the microphone is muted, else the drawn trackpad, in every size.
QIcon icon(const Inputs& inputs, const QColor& color);
// "Ferlune", then at most one of " — Paused" / " — Needs attention", then " — Muted", then " — Microphone off".
QString tooltip(const Inputs& inputs);

} // namespace StatusIcon

} // namespace ferlune
