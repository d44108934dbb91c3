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
// The microphone symbol while talking or while the microphone is muted, else the drawn trackpad.
QIcon icon(const Inputs& inputs, const QColor& color);
// "Ferlune", then at most one of " — Paused" / " — Needs attention", then " — Muted", then " — Microphone off".
QString tooltip(const Inputs& inputs);

} // namespace StatusIcon

} // namespace ferlune
