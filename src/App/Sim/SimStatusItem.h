#pragma once

#include "App/StatusItem.h"

namespace ferlune {

// A tray icon that records what it was given; tests click it with click().
class SimStatusItem final : public StatusItem {
public:
    void setIcon(const QIcon& value) override { icon = value; }
    void setToolTip(const QString& text) override { toolTip = text; }
    QRect geometry() const override { return place; }
    void click() {
        if (onClick) {
            onClick();
        }
    }

    QIcon icon;
    QString toolTip;
    QRect place;
};

// A tray host that comes when the test says so.
class SimTrayHostWatch final : public TrayHostWatch {
public:
    bool present() const override { return here; }
    void start() override { started = true; }
    void appear() {
        here = true;
        if (started && onAppeared) {
            onAppeared();
        }
    }

    bool here = false;
    bool started = false;
};

} // namespace ferlune
