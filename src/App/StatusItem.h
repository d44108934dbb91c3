#pragma once

#include "App/StatusIcon.h"

#include <QIcon>
#include <QRect>
#include <QString>

#include <functional>

namespace ferlune {

// The tray icon as the delegate sees it: a picture, a tooltip, clicks and a small menu.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // Where the icon is on screen; empty when the tray does not tell (a StatusNotifier host).
    virtual QRect geometry() const = 0;
    // The colours to draw the icon in for the tray it shows in: the tray's own foreground where it says it, else
    // light strokes with a dark rim, seen on any panel.
    virtual StatusIcon::Ink ink() const { return StatusIcon::rimmed(); }

    // A left or right click on the icon, and "Open Panel" of the menu a host shows on a right click.
    std::function<void()> onClick;
    // "Settings…" and "Quit" of that menu.
    std::function<void()> onSettings;
    std::function<void()> onQuit;
    // The tray changed its colours: ink() has another answer. Runs on the main thread.
    std::function<void()> onInkChanged;
};

// The kinds of tray an icon can show in.
enum class TrayKind {
    none,
    // A StatusNotifier host: org.kde.StatusNotifierWatcher on the session bus, reporting a registered host.
    statusNotifier,
    // An XEmbed tray: an owner of the screen's _NET_SYSTEM_TRAY selection.
    xembed,
};

// Which tray the desktop offers, watched for the whole run: hosts come, go and replace each other, and an icon
// shows only in a tray of the kind it was made for. Where both kinds are there, the StatusNotifier host is the one.
class TrayHostWatch {
public:
    virtual ~TrayHostWatch() = default;

    virtual TrayKind kind() const = 0;
    bool present() const { return kind() != TrayKind::none; }
    // Begins watching; onChanged runs (on the main thread) each time kind() changes.
    virtual void start() = 0;
    std::function<void()> onChanged;
};

} // namespace ferlune
