#pragma once

#include <QIcon>
#include <QRect>
#include <QString>

#include <functional>

namespace ferlune {

// The tray icon as the delegate sees it: a picture, a tooltip and clicks.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // Where the icon is on screen; empty when the tray does not tell (a StatusNotifier host).
    virtual QRect geometry() const = 0;

    // A left or right click on the icon.
    std::function<void()> onClick;
};

// Whether something on the desktop can show a tray icon: a StatusNotifier host on the session bus, or an XEmbed
// tray. The icon is made only once one is there, because Qt settles on one kind of tray at the first tray call.
class TrayHostWatch {
public:
    virtual ~TrayHostWatch() = default;

    virtual bool present() const = 0;
    // Begins watching; onAppeared runs (on the main thread) when a host comes.
    virtual void start() = 0;
    std::function<void()> onAppeared;
};

} // namespace ferlune
