#pragma once

#include "UI/ViewTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QRect>
#include <QStringList>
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

// Where `widget` is drawn in `window`.
inline QRect placeIn(QWidget& window, QWidget* widget) {
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

// Whether going from a place drawn at `from` to one drawn at `to` reads on, as text does: to the right within a
// row (places whose middles lie within each other's height), on to a column wholly to the right (a list beside
// its details), else downward.
inline bool readsOn(const QRect& from, const QRect& to) {
    if (to.left() > from.right()) {
        return true;
    }
    const bool sameRow = (to.center().y() >= from.top() && to.center().y() <= from.bottom()) ||
                         (from.center().y() >= to.top() && from.center().y() <= to.bottom());
    return sameRow ? to.center().x() > from.center().x() : to.center().y() > from.center().y();
}

// The steps of a walk that go against reading order, each as "from → to"; all measured at the end of the walk,
// so that a page scrolled on the way counts as one page. A step into what a stop holds (a scroll area's page)
// reads on.
inline QStringList readingOrderBreaks(QWidget& window, const std::vector<FocusStop>& stops) {
    QStringList breaks;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (stops[i - 1].widget->isAncestorOf(stops[i].widget)) {
            continue;
        }
        const QRect from = placeIn(window, stops[i - 1].widget);
        const QRect to = placeIn(window, stops[i].widget);
        if (!readsOn(from, to)) {
            breaks << QStringLiteral("%1 at %2,%3 → %4 at %5,%6")
                          .arg(stops[i - 1].describe())
                          .arg(from.center().x())
                          .arg(from.center().y())
                          .arg(stops[i].describe())
                          .arg(to.center().x())
                          .arg(to.center().y());
        }
    }
    return breaks;
}

} // namespace ferlune
