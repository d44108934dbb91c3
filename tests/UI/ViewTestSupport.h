#pragma once

#include "UI/UiTestApp.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPalette>
#include <QRect>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace ferlune {

class ViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uiTestApp(); }
};

// Runs what is queued on the event loop (a chosen menu item's action, a deferred refresh).
inline void drainEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Turns the mouse wheel one notch down over the middle of `widget`, the way the application delivers it: a
// widget that leaves the wheel passes it on to its parents.
inline void wheelDownOver(QWidget* widget) {
    const QPointF local = QRectF(widget->rect()).center();
    QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
}

// The label under `root` showing exactly `text` and not hidden from it; null when there is none.
inline QLabel* shownLabel(const QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(root)) {
            return label;
        }
    }
    return nullptr;
}

// A menu read as lines: a separator is "----", a checked item ends in " ✓", a disabled one in " (off)", a
// submenu in " >".
inline QStringList menuLines(const QMenu& menu) {
    QStringList lines;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines << QStringLiteral("----");
            continue;
        }
        QString line = action->text();
        if (action->menu() != nullptr) {
            line += QStringLiteral(" >");
        }
        if (action->isChecked()) {
            line += QStringLiteral(" ✓");
        }
        if (!action->isEnabled()) {
            line += QStringLiteral(" (off)");
        }
        lines << line;
    }
    return lines;
}

inline QAction* findAction(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Share of pixels that are not fully transparent and differ from the first pixel: a rendered view that is blank
// or one flat colour scores 0.
inline double inkShare(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        return 0;
    }
    const QRgb first = image.pixel(0, 0);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 0 && p != first) {
                ++differing;
            }
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(image.width()) * image.height());
}

// A dark appearance: light text on dark surfaces, as a dark desktop theme and the screenshot launch give it.
inline QPalette darkPalette() {
    QPalette dark;
    const QColor window(45, 45, 48);
    const QColor text(235, 235, 235);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(60, 60, 64));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(64, 128, 230));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// A common dark theme whose highlight is a deep blue, barely 1.5:1 on its window: graphics drawn in the plain
// highlight nearly vanish on it. (The dark palette above has a brighter highlight that hides this.)
inline QPalette deepAccentDarkPalette() {
    QPalette dark = darkPalette();
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    return dark;
}

// Switches the application's palette, as a desktop theme switched live does, and switches it back on scope exit.
class ApplicationPaletteSwitch {
public:
    explicit ApplicationPaletteSwitch(const QPalette& palette) : previous_(QApplication::palette()) {
        QApplication::setPalette(palette);
        drainEvents();
    }
    ~ApplicationPaletteSwitch() { QApplication::setPalette(previous_); }
    ApplicationPaletteSwitch(const ApplicationPaletteSwitch&) = delete;
    ApplicationPaletteSwitch& operator=(const ApplicationPaletteSwitch&) = delete;

private:
    QPalette previous_;
};

// The most frequent colour among the opaque pixels of `image` within `area` (the whole image when empty), other than
// `passOver` when given: the ink of a symbol drawn in one colour, the fill of a badge under its white mark, or the
// background a text is drawn on (the text's own colour passed over). Invalid when no pixel counts.
inline QColor inkColour(const QImage& source, QRect area = {}, std::optional<QColor> passOver = std::nullopt) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (area.isEmpty()) {
        area = image.rect();
    }
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255 && (!passOver || (pixel & 0xffffff) != (passOver->rgb() & 0xffffff))) {
                ++counts[pixel];
            }
        }
    }
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return most == 0 ? QColor() : QColor::fromRgb(best);
}

// The mean lightness (0–255) of the clearly visible pixels of `image`; -1 when none is.
inline double inkLightness(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 128) {
                sum += pixel.lightness();
                ++count;
            }
        }
    }
    return count == 0 ? -1 : sum / count;
}

// Renders `widget` at its current size into renders/<name>.png of the build folder and returns the image.
inline QImage renderToPng(QWidget& widget, const QString& name) {
    widget.ensurePolished();
    if (widget.layout() != nullptr) {
        widget.layout()->activate();
    }
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    QDir().mkpath(QStringLiteral(FERLUNE_RENDER_DIR));
    image.save(QStringLiteral(FERLUNE_RENDER_DIR "/%1.png").arg(name));
    return image;
}

} // namespace ferlune
