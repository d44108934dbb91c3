#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <functional>

class QLabel;
class QString;
class QWidget;

namespace ferlune {

// The look shared by every view. Sizes are Qt device-independent pixels; fonts derive from the application's font
// (the desktop's), and the accent is the palette's Highlight, so the views follow the desktop's theme and font
// size.
namespace Style {

// The design's text sizes at a body text of 14 pixels; `font` scales them to the desktop's font, which stands for
// the body text.
inline constexpr int bodyPixels = 14;
inline constexpr int captionPixels = 11;
inline constexpr int calloutPixels = 13;
inline constexpr int headlinePixels = 14;

inline constexpr double secondaryOpacity = 0.55;
inline constexpr double tertiaryOpacity = 0.3;

// The application's font scaled from the body size to `pixelSize` (one of the sizes above), in `weight`.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedDigits(int pixelSize);

// The on-screen overlays (display, application strip, clip wheel, badge) were drawn for the font desktops give by
// default, Qt's 9 points: 12 pixels at 96 dpi. Their text sizes scale from there with the desktop's font, so that at
// that font they keep their look, and larger fonts make them larger.
inline constexpr int overlayBodyPixels = 12;
// The application's font scaled from the overlays' body size to `pixelSize`, in `weight`. Any thread.
QFont overlayFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// How much larger the desktop's font is than the overlays' body size (1 at the default font). Main thread.
double overlayTextScale();

// The colours of the application's palette.
QColor accent();
// The text colour at an opacity, the way the views dim lines and fills ("primary at 0.06").
QColor primary(double opacity = 1.0);
QColor secondary();
QColor tertiary();

// The same colours of a given palette: a view draws with its own palette, which may differ from the
// application's (a window shown in the other appearance).
QColor accent(const QPalette& palette);
QColor primary(const QPalette& palette, double opacity = 1.0);

// The contrast ratio of two opaque colours, 1 to 21, as the web's accessibility guidelines define it.
double contrastRatio(const QColor& a, const QColor& b);
// `color` moved toward white or black, whichever `background` contrasts with more, just far enough to reach
// `floor` against it.
QColor withContrast(const QColor& color, const QColor& background, double floor);
// The accent for graphics drawn on `palette`'s window background (symbols, zones, marks): the palette's accent
// brought to 3:1 against the background, so that it stays visible on dark themes with a deep highlight.
QColor graphicAccent(const QPalette& palette);
// The same for graphics drawn on another surface of the palette: a list's or a field's base, a button.
QColor graphicAccent(const QPalette& palette, QPalette::ColorRole background);

// The colours that say something (a problem, a success, a destructive button, a note) come from here alone: each
// is its hue, brought to the contrast its use needs against the surface it is drawn on, so that it reads in light
// and dark themes alike.
enum class Tone { warning, success, danger };
inline constexpr double textContrast = 4.5;
inline constexpr double graphicContrast = 3.0;
// The tone's own hue, for fills that carry white text or symbols of their own.
QColor hue(Tone tone);
// The tone for text on `background`, at least textContrast against it.
QColor toneText(Tone tone, const QColor& background);
// The tone for symbols and marks on `background`, at least graphicContrast against it.
QColor toneGraphic(Tone tone, const QColor& background);
// The opaque colour `widget` is drawn on: its own background (a button's face, else the window's) under the
// translucent fills of the surfaces it stands in (a card of the panel).
QColor surface(const QWidget* widget);
// A surface marks itself with the opacity of the text colour it lays over the window.
inline constexpr const char* surfaceFillProperty = "ferluneSurfaceFill";
// Colours `widget`'s text in `tone`, readable on its surface, again whenever the palette changes.
void setToneText(QWidget* widget, Tone tone);

// Colours a widget's text with `color`; the colour stays when a faint-text colour is applied again.
void setTextColor(QWidget* widget, const QColor& color);

// Runs `apply` now and again whenever `widget`'s palette or style changes, so that colours a view takes from the
// palette once (a text colour, a symbol's pixmap) follow a switch between light and dark.
void followPalette(QWidget* widget, std::function<void()> apply);
// Colours `widget`'s text with the text colour around it (its parent's) at `opacity`, and keeps it so when the
// palette changes.
void setFaintText(QWidget* widget, double opacity);
// Shows a symbol in `label`, in the text colour of its palette at `opacity`, drawn again when the palette changes.
void setSymbol(QLabel* label, const QString& name, int size, double opacity = 1.0);

} // namespace Style
} // namespace ferlune
