#pragma once

#include "App/StatusItem.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <memory>

class QDBusServiceWatcher;

namespace ferlune {

// One picture as a StatusNotifier host takes it: ARGB32, each pixel's bytes in network order (alpha first).
struct NotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};

struct NotifierToolTip {
    QString iconName;
    QList<NotifierPixmap> pixmaps;
    QString title;
    QString text;
};

// An entry of a menu over the bus (com.canonical.dbusmenu) with its children, each a variant holding a layout.
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<QDBusVariant> children;
};

struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// The icon on a StatusNotifier host, served by the program itself on the session bus: the item
// (org.kde.StatusNotifierItem at /StatusNotifierItem) with its pictures in every size and its tooltip, and its
// menu (com.canonical.dbusmenu at /MenuBar): "Open Panel", "Settings…", "Quit", which hosts show on a right click.
// A left click (Activate), and a right click on a host that asks the item instead of showing the menu
// (ContextMenu), open the panel. It registers with the host's watcher, and again whenever a watcher comes back.
// Main thread only; what the host asks runs on the next turn of the event loop, after the answer went out.
class NotifierStatusItem final : public StatusItem {
public:
    static constexpr int openPanelEntry = 1;
    static constexpr int settingsEntry = 2;
    static constexpr int quitEntry = 4;

    NotifierStatusItem();
    ~NotifierStatusItem() override;

    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    QRect geometry() const override { return {}; }

    // The bus name the item is served under.
    QString service() const { return service_; }

    // The pictures of `icon`, one per size it carries, as a host takes them.
    static QList<NotifierPixmap> pixmaps(const QIcon& icon);
    // Makes the bus types above known to Qt's bus code; done by the constructor, and by readers of the item.
    static void registerTypes();

private:
    class Item;
    class Menu;

    void registerWithWatcher();
    void emitSignal(const QString& name);
    void later(const std::function<void()>& work);

    QString service_;
    bool ownsName_ = true;
    QList<NotifierPixmap> pixmaps_;
    QString toolTip_;
    std::unique_ptr<Item> item_;
    std::unique_ptr<Menu> menu_;
    std::unique_ptr<QDBusServiceWatcher> watcherWatch_;
    // The context of the deferred work: gone with the item, and the work with it.
    QObject context_;
};

} // namespace ferlune

Q_DECLARE_METATYPE(ferlune::NotifierPixmap)
Q_DECLARE_METATYPE(ferlune::NotifierToolTip)
Q_DECLARE_METATYPE(ferlune::MenuLayout)
Q_DECLARE_METATYPE(ferlune::MenuItemProperties)

QDBusArgument& operator<<(QDBusArgument& argument, const ferlune::NotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, ferlune::NotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const ferlune::NotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, ferlune::NotifierToolTip& toolTip);
QDBusArgument& operator<<(QDBusArgument& argument, const ferlune::MenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, ferlune::MenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const ferlune::MenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, ferlune::MenuItemProperties& item);
