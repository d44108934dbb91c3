#pragma once

#include "UI/ViewTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <vector>

namespace ferlune {

// One stop of the Tab key in a window, and whether the window looks different there with the focus than
// without it.
struct FocusStop {
    QWidget* widget = nullptr;
    bool showsFocus = false;

    // How a failure names the stop: its class and what a screen reader would say.
    QString describe() const {
        QString name = widget->accessibleName();
        if (name.isEmpty()) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                name = button->text();
            }
        }
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), name);
    }
};

// Whether `widget` draws something for having the focus: the window around it is rendered with the focus on it
// and again with the focus taken away, and the pixels on and just around the widget are compared.
inline bool drawsFocus(QWidget& window, QWidget* widget) {
    const QRect area =
        QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()).adjusted(-3, -3, 3, 3).intersected(window.rect());
    const QImage focused = window.grab(area).toImage();
    widget->clearFocus();
    drainEvents();
    const QImage unfocused = window.grab(area).toImage();
    widget->setFocus(Qt::OtherFocusReason);
    drainEvents();
    return focused != unfocused;
}

// Walks `window` with the Tab key from its first tab stop until the focus comes back round (at most `limit`
// stops), as a keyboard user does, and looks at each stop. The window must be shown and active.
inline std::vector<FocusStop> tabThrough(QWidget& window, int limit = 100) {
    std::vector<FocusStop> stops;
    QWidget* first = window.nextInFocusChain();
    while (first != &window &&
           !(first->isVisibleTo(&window) && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus))) {
        first = first->nextInFocusChain();
    }
    if (first == &window) {
        return stops;
    }
    // The first stop is reached by Tab as well, so the window knows the focus moves by keyboard.
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    drainEvents();
    for (int i = 0; i < limit; ++i) {
        QWidget* at = QApplication::focusWidget();
        if (at == nullptr || (i > 0 && at == first)) {
            break;
        }
        stops.push_back({at, drawsFocus(window, at)});
        QTest::keyClick(at, Qt::Key_Tab);
        drainEvents();
    }
    return stops;
}

} // namespace ferlune
