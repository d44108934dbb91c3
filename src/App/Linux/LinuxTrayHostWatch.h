#pragma once

#include "App/StatusItem.h"

#include <QTimer>

#include <memory>

namespace ferlune {

// Looks twice a second for a StatusNotifier host (org.kde.StatusNotifierWatcher on the session bus, reporting a
// registered host) or an XEmbed tray (an owner of the screen's _NET_SYSTEM_TRAY selection), without touching Qt's
// own tray code, which would settle its choice too early.
class LinuxTrayHostWatch final : public TrayHostWatch {
public:
    static constexpr int pollMilliseconds = 500;

    LinuxTrayHostWatch();
    ~LinuxTrayHostWatch() override;

    bool present() const override;
    void start() override;

    static bool statusNotifierHost();
    static bool xembedTray();

private:
    QTimer timer_;
    bool present_ = false;
};

} // namespace ferlune
