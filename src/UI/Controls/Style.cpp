#include "Style.h"

#include "IconProvider.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <utility>

namespace ferlune::Style {

namespace {

// Calls its function again for every palette, style or parent change of the widget it watches.
class PaletteFollower : public QObject {
public:
    PaletteFollower(QWidget* widget, std::function<void()> apply) : QObject(widget), apply_(std::move(apply)) {
        widget->installEventFilter(this);
    }

    void run() {
        // Applying a colour changes the widget's palette, which comes back here once more.
        if (running_) {
            return;
        }
        running_ = true;
        apply_();
        running_ = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::StyleChange:
        case QEvent::ParentChange:
            run();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> apply_;
    bool running_ = false;
};

// The palette `widget` would have without colours of its own: its parent's, or the application's.
QPalette surrounding(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    return parent != nullptr ? parent->palette() : QApplication::palette();
}

} // namespace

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
    return accent(QApplication::palette());
}

QColor primary(double opacity) {
    return primary(QApplication::palette(), opacity);
}

QColor secondary() {
    return primary(secondaryOpacity);
}

QColor tertiary() {
    return primary(tertiaryOpacity);
}

QColor accent(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

QColor primary(const QPalette& palette, double opacity) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

void followPalette(QWidget* widget, std::function<void()> apply) {
    (new PaletteFollower(widget, std::move(apply)))->run();
}

void setFaintText(QWidget* widget, double opacity) {
    followPalette(widget, [widget, opacity] { setTextColor(widget, primary(surrounding(widget), opacity)); });
}

void setSymbol(QLabel* label, const QString& name, int size, double opacity) {
    followPalette(label, [label, name, size, opacity] {
        label->setPixmap(
            IconProvider::symbol(name, size, primary(label->palette(), opacity), label->devicePixelRatioF()));
    });
}

} // namespace ferlune::Style
