#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include <optional>
#include <string>
#include <vector>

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
    // The first problem in words ("Cannot read the trackpad on this system"); empty: "Needs attention".
    QString problemText = {};
};

// The colours a tray icon is drawn in.
struct Ink {
    QColor glyph;
    // A contrasting edge around every stroke, for a tray that does not say what colour it is; none for a tray that
    // announced its own foreground colour.
    std::optional<QColor> rim = std::nullopt;
};

// Light strokes with a dark rim: at least 3:1 against any panel, dark or light. Trays that do not say their colour
// (StatusNotifier hosts, most XEmbed trays) get this.
Ink rimmed();
// The contrast ratio of two colours, 1 to 21, from their relative luminance (sRGB).
double contrast(const QColor& a, const QColor& b);

// Size in points of the drawn trackpad.
constexpr int width = 20;
constexpr int height = 16;

// The small trackpad: an outline with two bars, dashed and without bars when paused, a diagonal stroke when the
// output is muted, a dot at the top right when something needs attention. Drawn in `color` at `scale` pixels per
// point. Linux trays do not recolour icons, so the caller passes the desktop's text colour.
QImage make(bool paused, bool problem, bool muted, const QColor& color, qreal scale = 4);
// The same drawing filling the width of a square `side` pixels wide, centred, at device pixel ratio 1; with a rim,
// inset so that the rim fits inside the square.
QImage square(bool paused, bool problem, bool muted, const Ink& ink, int side);
// The square sizes the icon carries. A StatusNotifier host is sent each as it stands and picks the nearest to its
// panel; an XEmbed tray scales the nearest to its slot.
inline constexpr int sizes[] = {16, 22, 24, 32, 48, 64};
// The microphone symbol while talking or while the microphone is muted, else the drawn trackpad, in every size.
QIcon icon(const Inputs& inputs, const Ink& ink);
// The pictures of icon(), one per size, as images.
std::vector<QImage> pictures(const Inputs& inputs, const Ink& ink);
// "Ferlune", then at most one of " — Paused" / " — " and the problem (or "Needs attention"), then " — Muted", then
// " — Microphone off".
QString tooltip(const Inputs& inputs);
// A problem as the panel lists it, said in a tooltip: its first sentence, without the program's name in front
// ("Ferlune cannot read the trackpad on this system. The trackpad works normally." gives "Cannot read the trackpad
// on this system").
QString problemWords(const std::string& text);

} // namespace StatusIcon

} // namespace ferlune
