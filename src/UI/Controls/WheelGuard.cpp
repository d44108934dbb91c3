/*
 * Filters wheel events on a control. While the control lacks focus, each wheel event is resent to
 * the viewport of the nearest scroll area above it and then swallowed, so the page scrolls
 * instead. Once the control has focus, the filter lets the wheel through.
 */
#include "WheelGuard.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace ferlune {
namespace {

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* control = qobject_cast<QWidget*>(watched);
        if (control == nullptr || control->hasFocus())
            return false;
        // The page around the control scrolls instead; without one the wheel does nothing here.
        for (QWidget* above = control->parentWidget(); above != nullptr; above = above->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(above)) {
                QCoreApplication::sendEvent(area->viewport(), event);
                break;
            }
        }
        // Returning true even when no scroll area was found keeps the unfocused control from
        // acting on the wheel.
        return true;
    }
};

} // namespace

void ignoreWheelUnlessFocused(QWidget* control) {
    // StrongFocus lets a click or Tab give focus but not the wheel, so the guard never lets itself
    // through.
    control->setFocusPolicy(Qt::StrongFocus);
    // The filter is parented to the control, so it is deleted with it.
    control->installEventFilter(new WheelGuard(control));
}

} // namespace ferlune
