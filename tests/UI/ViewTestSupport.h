#pragma once

#include "UiTestApp.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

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
