#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace ferlune {

// The look shared by every view. Sizes are Qt device-independent pixels, fonts are set by pixel size, and the
// accent is the palette's Highlight, so the views follow the desktop's theme.
namespace Style {

inline constexpr int bodyPixels = 14;
inline constexpr int captionPixels = 11;
inline constexpr int calloutPixels = 13;
inline constexpr int headlinePixels = 14;

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedDigits(int pixelSize);

QColor accent();
// The text colour at an opacity, the way the views dim lines and fills ("primary at 0.06").
QColor primary(double opacity = 1.0);
QColor secondary();
QColor tertiary();

// Colours a label's text with one of the colours above.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace Style
} // namespace ferlune
