#pragma once

#include "Platform/Concurrency/Published.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace ferlune {

class Coordinator;
class PermissionMonitor;
class SettingsStore;

// The panel that drops from the tray icon. This first form shows the state and the two commands; the full panel
// (presets, live trackpad, volume card) replaces its body.
class PanelView : public QWidget {
    Q_OBJECT
public:
    // `marketing` leaves out the cards that report problems (screenshots).
    PanelView(SettingsStore& store, Coordinator& coordinator, PermissionMonitor& permission,
              std::function<void()> openSettings, std::function<void()> quit, bool marketing,
              QWidget* parent = nullptr);
    ~PanelView() override;

    QSize sizeHint() const override;

private:
    void refresh();

    SettingsStore& store_;
    Coordinator& coordinator_;
    PermissionMonitor& permission_;
    bool marketing_;
    QLabel* state_ = nullptr;
    QLabel* problem_ = nullptr;
    Subscription settingsWatch_;
    Subscription permissionWatch_;
    Subscription touchWatch_;
};

} // namespace ferlune
