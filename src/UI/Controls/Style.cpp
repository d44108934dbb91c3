#include "Style.h"

#include "IconProvider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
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
        // Shown, it stands where it will be drawn: on the surfaces its parents were put in since.
        case QEvent::Show:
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

// The text colour a view chose for a widget with setTextColor, which outlasts the widget's faint text.
constexpr const char* chosenTextColor = "ferluneTextColor";

void paintText(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

// The palette `widget` would have without colours of its own: its parent's, or the application's.
QPalette surrounding(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    return parent != nullptr ? parent->palette() : QApplication::palette();
}

// The application's font scaled by `scale`, in its own unit (points, or pixels where it was set in pixels).
QFont scaledApplicationFont(double scale, QFont::Weight weight) {
    QFont f = QApplication::font();
    if (f.pointSizeF() > 0) {
        f.setPointSizeF(f.pointSizeF() * scale);
    } else if (f.pixelSize() > 0) {
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pixelSize() * scale))));
    }
    f.setWeight(weight);
    return f;
}

} // namespace

QFont font(int pixelSize, QFont::Weight weight) {
    return scaledApplicationFont(static_cast<double>(pixelSize) / bodyPixels, weight);
}

QFont overlayFont(int pixelSize, QFont::Weight weight) {
    return scaledApplicationFont(static_cast<double>(pixelSize) / overlayBodyPixels, weight);
}

double overlayTextScale() {
    return static_cast<double>(QFontInfo(QApplication::font()).pixelSize()) / overlayBodyPixels;
}

QFont monospacedDigits(int pixelSize) {
    // The desktop's own face: its digits are of one width in the common faces (DejaVu, Cantarell, Noto), and a
    // monospace face would stand apart from the text around it.
    return font(pixelSize);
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

namespace {

double luminance(const QColor& color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor withContrast(const QColor& color, const QColor& background, double floor) {
    if (contrastRatio(color, background) >= floor) {
        return color;
    }
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor toward = contrastRatio(white, background) >= contrastRatio(black, background) ? white : black;
    constexpr int steps = 40;
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const QColor mixed =
            QColor::fromRgbF(static_cast<float>(color.redF() + (toward.redF() - color.redF()) * t),
                             static_cast<float>(color.greenF() + (toward.greenF() - color.greenF()) * t),
                             static_cast<float>(color.blueF() + (toward.blueF() - color.blueF()) * t));
        if (contrastRatio(mixed, background) >= floor) {
            return mixed;
        }
    }
    return toward;
}

QColor graphicAccent(const QPalette& palette) {
    return graphicAccent(palette, QPalette::Window);
}

QColor graphicAccent(const QPalette& palette, QPalette::ColorRole background) {
    return withContrast(accent(palette), palette.color(background), 3.0);
}

QColor primary(const QPalette& palette, double opacity) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor hue(Tone tone) {
    switch (tone) {
    case Tone::warning:
        return {0xe6, 0x7e, 0x22};
    case Tone::success:
        return {0x2f, 0xa8, 0x4f};
    case Tone::danger:
        return {0xd7, 0x3a, 0x2f};
    }
    return {};
}

QColor toneText(Tone tone, const QColor& background) {
    return withContrast(hue(tone), background, textContrast);
}

QColor toneGraphic(Tone tone, const QColor& background) {
    return withContrast(hue(tone), background, graphicContrast);
}

QColor surface(const QWidget* widget) {
    if (qobject_cast<const QAbstractButton*>(widget) != nullptr) {
        return widget->palette().color(QPalette::Button);
    }
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        const QVariant fill = at->property(surfaceFillProperty);
        if (fill.isValid()) {
            // The text colour laid over the window's, as the surface paints it.
            const QColor text = at->palette().color(QPalette::WindowText);
            const QColor base = at->palette().color(QPalette::Window);
            const double a = fill.toDouble();
            const auto mix = [a](double from, double to) { return static_cast<float>(from + (to - from) * a); };
            return QColor::fromRgbF(mix(base.redF(), text.redF()), mix(base.greenF(), text.greenF()),
                                    mix(base.blueF(), text.blueF()));
        }
        if (at->isWindow()) {
            break;
        }
    }
    return widget->palette().color(QPalette::Window);
}

void setToneText(QWidget* widget, Tone tone) {
    followPalette(widget, [widget, tone] {
        const QColor under = surface(widget);
        QColor text = toneText(tone, under);
        if (qobject_cast<const QAbstractButton*>(widget) != nullptr) {
            // Styles shade a button's face around its colour (Fusion's dark faces are a quarter lighter): the text
            // reads on the whole of it.
            for (const QColor& face : {under.lighter(130), under.darker(115)}) {
                text = withContrast(text, face, textContrast);
            }
        }
        setTextColor(widget, text);
    });
}

void setTextColor(QWidget* widget, const QColor& color) {
    // Kept on the widget, so that a faint-text follower re-applying its colour on the palette change this causes
    // (or on a later one) keeps the colour chosen here.
    widget->setProperty(chosenTextColor, color);
    paintText(widget, color);
}

void followPalette(QWidget* widget, std::function<void()> apply) {
    (new PaletteFollower(widget, std::move(apply)))->run();
}

void setFaintText(QWidget* widget, double opacity) {
    followPalette(widget, [widget, opacity] {
        const QVariant chosen = widget->property(chosenTextColor);
        paintText(widget, chosen.isValid() ? chosen.value<QColor>() : primary(surrounding(widget), opacity));
    });
}

void setSymbol(QLabel* label, const QString& name, int size, double opacity) {
    followPalette(label, [label, name, size, opacity] {
        label->setPixmap(
            IconProvider::symbol(name, size, primary(label->palette(), opacity), label->devicePixelRatioF()));
    });
}

} // namespace ferlune::Style
