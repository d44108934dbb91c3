/*
 * Shows the keyboard focus and steers Tab and Return for the views. shown decides when a ring
 * belongs on a widget, and drawRing paints it. A RingOverlay child does the painting for controls
 * that draw themselves, and a ReturnClicker filter on a root turns Return into clicks.
 * chainInLayoutOrder walks layouts recursively to rebuild the Tab order. Overlays and clickers are
 * created with their widget as parent, so they are deleted with it.
 */
#include "KeyboardFocus.h"

#include <QLayout>
#include <vector>

#include "Style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace ferlune::KeyboardFocus {

namespace {

constexpr double ringWidth = 2;

// The ring drawn over a target it does not paint itself.
class RingOverlay : public QWidget {
public:
    // The overlay is transparent to the mouse, so clicks fall through to the target. As a child of
    // the target, it is clipped to it and moves with it.
    RingOverlay(QWidget* target, double radius) : QWidget(target), target_(target), radius_(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(target->rect());
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_) {
            switch (event->type()) {
            case QEvent::Resize:
                setGeometry(target_->rect());
                raise();
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            // Raising on every added child keeps the overlay above widgets placed in the target
            // after it.
            case QEvent::ChildAdded:
                raise();
                update();
                break;
            default:
                break;
            }
        }
        // Returning false lets the target handle every event as usual.
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        if (shown(target_)) {
            QPainter painter(this);
            drawRing(painter, target_, rect(), radius_);
        }
    }

private:
    QWidget* target_;
    double radius_;
};

// Clicks the focused button for Return and Enter that reach the root unhandled.
class ReturnClicker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain key counts: the keypad modifier is allowed because keypad Enter carries it,
        // and auto-repeat is refused so a held key clicks once.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) {
            return false;
        }
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (button == nullptr || !button->isEnabled() || !button->isVisible()) {
            return false;
        }
        button->click();
        return true;
    }
};

} // namespace

bool shown(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void drawRing(QPainter& painter, const QWidget* widget, const QRectF& rect, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Style::graphicAccent(widget->palette()), ringWidth));
    // The stroke is centred on the path, so insetting by half its width keeps it inside rect: a
    // 100×30 rect gives a path from (1,1) to (99,29).
    const double inset = ringWidth / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

namespace {

void collectInLayoutOrder(const QLayout* layout, std::vector<QWidget*>& stops);

void collectInLayoutOrder(QWidget* widget, std::vector<QWidget*>& stops) {
    // isHidden skips explicitly hidden widgets together with everything in their layouts.
    if (widget->isHidden()) {
        return;
    }
    // A widget with a focus proxy is not a stop itself. Only its own layout is followed, so
    // children not placed in a layout are never collected.
    if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->focusProxy() == nullptr) {
        stops.push_back(widget);
    }
    if (const QLayout* layout = widget->layout()) {
        collectInLayoutOrder(layout, stops);
    }
}

void collectInLayoutOrder(const QLayout* layout, std::vector<QWidget*>& stops) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            collectInLayoutOrder(widget, stops);
        } else if (const QLayout* inner = item->layout()) {
            collectInLayoutOrder(inner, stops);
        }
    }
}

} // namespace

QWidget* chainInLayoutOrder(QWidget* first, QWidget* root) {
    std::vector<QWidget*> stops;
    if (const QLayout* layout = root->layout()) {
        collectInLayoutOrder(layout, stops);
    }
    QWidget* last = first;
    for (QWidget* stop : stops) {
        QWidget::setTabOrder(last, stop);
        last = stop;
    }
    return last;
}

void ringWhenFocused(QWidget* target, double radius) {
    new RingOverlay(target, radius);
}

void clickOnReturn(QWidget* root) {
    root->installEventFilter(new ReturnClicker(root));
}

} // namespace ferlune::KeyboardFocus
