#include "Style.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace ferlune::Style {

QFont font(int pixelSize, QFont::Weight weight) {
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont monospacedDigits(int pixelSize) {
    QFont f = font(pixelSize);
    f.setStyleHint(QFont::Monospace);
    f.setFamilies({QStringLiteral("monospace")});
    return f;
}

QColor accent() {
    return QApplication::palette().color(QPalette::Highlight);
}

QColor primary(double opacity) {
    QColor c = QApplication::palette().color(QPalette::WindowText);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor secondary() {
    return primary(0.55);
}

QColor tertiary() {
    return primary(0.3);
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

} // namespace ferlune::Style
