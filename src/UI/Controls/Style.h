#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <functional>

class QLabel;
class QString;
class QWidget;

namespace ferlune {

// The look shared by every view. Sizes are Qt device-independent pixels, fonts are set by pixel size, and the
// accent is the palette's Highlight, so the views follow the desktop's theme.
namespace Style {

inline constexpr int bodyPixels = 14;
inline constexpr int captionPixels = 11;
inline constexpr int calloutPixels = 13;
inline constexpr int headlinePixels = 14;

inline constexpr double secondaryOpacity = 0.55;
inline constexpr double tertiaryOpacity = 0.3;

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedDigits(int pixelSize);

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
