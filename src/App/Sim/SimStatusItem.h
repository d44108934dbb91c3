#pragma once

#include "App/StatusItem.h"

namespace ferlune {

// A tray icon that records what it was given; tests click it and pick its menu entries.
class SimStatusItem final : public StatusItem {
public:
    explicit SimStatusItem(TrayKind madeFor = TrayKind::statusNotifier) : kind(madeFor) {}

    void setIcon(const QIcon& value) override { icon = value; }
    void setToolTip(const QString& text) override { toolTip = text; }
    QRect geometry() const override { return place; }
    void click() {
        if (onClick) {
            onClick();
        }
    }

    TrayKind kind;
    QIcon icon;
    QString toolTip;
    QRect place;
};

// A tray host that comes, goes and changes kind when the test says so.
class SimTrayHostWatch final : public TrayHostWatch {
public:
    TrayKind kind() const override { return current; }
    void start() override { started = true; }
    void become(TrayKind next) {
        const bool changed = next != current;
        current = next;
        if (changed && started && onChanged) {
            onChanged();
        }
    }
    void appear() { become(TrayKind::statusNotifier); }

    TrayKind current = TrayKind::none;
    bool started = false;
};

} // namespace ferlune
