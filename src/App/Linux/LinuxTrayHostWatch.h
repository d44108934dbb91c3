#pragma once

#include "App/StatusItem.h"

#include <QTimer>

#include <memory>

class QDBusServiceWatcher;
class QSocketNotifier;

namespace ferlune {

// Watches for a StatusNotifier host (org.kde.StatusNotifierWatcher on the session bus, reporting a registered host)
// and an XEmbed tray (an owner of the screen's _NET_SYSTEM_TRAY selection) for the whole run, without touching Qt's
// own tray code, which would settle its choice too early. It listens: to the bus for the watcher and its hosts
// coming and going, to the X server for the tray selection changing hands, so that a desktop without a tray costs
// nothing while the program waits. Only when it can listen to neither does it look twice a second.
class LinuxTrayHostWatch final : public TrayHostWatch {
public:
    static constexpr int pollMilliseconds = 500;

    LinuxTrayHostWatch();
    ~LinuxTrayHostWatch() override;

    TrayKind kind() const override;
    void start() override;
    // Whether it looks by the clock (it could listen to nothing).
    bool polls() const { return poll_.isActive(); }

    static bool statusNotifierHost();
    static bool xembedTray();
    // What the desktop offers now: the StatusNotifier host where both kinds are there.
    static TrayKind lookNow();

private:
    struct TraySelection;

    void look();
    bool listenToTheBus();
    bool listenToTheXServer();
    void stopListening();

    QTimer poll_;
    // Coalesces what the bus and the X server say into one look on the next turn.
    QTimer lookSoon_;
    std::unique_ptr<QDBusServiceWatcher> busWatch_;
    std::unique_ptr<TraySelection> selection_;
    TrayKind kind_ = TrayKind::none;
};

} // namespace ferlune
