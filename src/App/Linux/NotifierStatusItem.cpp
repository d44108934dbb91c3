/*
 * Publishes one tray icon on the session bus under the StatusNotifierItem protocol, with a small
 * dbusmenu menu beside it. The constructor registers two virtual objects, Item at
 * /StatusNotifierItem and Menu at /MenuBar. It takes a bus name of its own and asks the watcher to
 * list it, again each time a watcher appears. Hosts read the icon and tool tip through Item's
 * properties, built from pixmaps_ and toolTip_ at each request; setIcon() and setToolTip() change
 * those and emit NewIcon or NewToolTip only when something differs. Clicks are answered at once,
 * and their handlers (onClick, onSettings, onQuit) run on a later turn through later(). The
 * QDBusArgument operators at the end give the custom types their wire signatures.
 */
#include "NotifierStatusItem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QImage>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace ferlune {

namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

QString label(const char* text) {
    return QCoreApplication::translate("NotifierStatusItem", text);
}

QDBusConnection bus() {
    return QDBusConnection::sessionBus();
}

// The answer to a Properties call: Get of one name, or GetAll.
QDBusMessage propertiesReply(const QDBusMessage& message, const QVariantMap& properties) {
    // GetAll's one argument, the interface name, is not checked: each object answers with its
    // single map whatever interface is asked for.
    if (message.member() == QLatin1String("GetAll")) {
        return message.createReply(QVariant::fromValue(properties));
    }
    // Get's arguments are (interface, property), so the name is the second; a missing argument
    // gives an empty name, which no map contains.
    const QString name = message.arguments().value(1).toString();
    if (message.member() == QLatin1String("Get") && properties.contains(name)) {
        return message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name))));
    }
    // Set and unknown names both end here, so every property reads as read-only.
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                    QStringLiteral("No such property"));
}

} // namespace

// The item's object: its properties and the clicks a host sends.
class NotifierStatusItem::Item final : public QDBusVirtualObject {
public:
    // owner_ must outlive this object; the owner holds it in item_ and unregisters its path before
    // destroying it.
    explicit Item(NotifierStatusItem& owner) : owner_(owner) {}

    // Hosts that introspect see the item interface only; the Properties calls are answered in
    // handleMessage all the same.
    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.kde.StatusNotifierItem\">"
                              "<property name=\"Category\" type=\"s\" access=\"read\"/>"
                              "<property name=\"Id\" type=\"s\" access=\"read\"/>"
                              "<property name=\"Title\" type=\"s\" access=\"read\"/>"
                              "<property name=\"Status\" type=\"s\" access=\"read\"/>"
                              "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
                              "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
                              "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
                              "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
                              "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
                              "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
                              "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                              "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                              "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                              "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                              "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                              "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                              "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
                              "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
                              "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewToolTip\"/>"
                              "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
                              "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // The map is built afresh for each request, so a host always reads the current icon and
        // tool tip.
        if (message.interface() == propertiesInterface) {
            connection.send(propertiesReply(message, properties()));
            return true;
        }
        const QString member = message.member();
        if (member == QLatin1String("Activate") || member == QLatin1String("ContextMenu")) {
            // The reply goes out first, and the handler runs on a later turn through later(),
            // outside this bus dispatch; onClick is read only then, so a handler set in between is
            // the one used.
            connection.send(message.createReply());
            owner_.later([&owner = owner_] {
                if (owner.onClick) {
                    owner.onClick();
                }
            });
            return true;
        }
        // Answered with an empty reply so the host sees no error, but nothing is done.
        if (member == QLatin1String("SecondaryActivate") || member == QLatin1String("Scroll")) {
            connection.send(message.createReply());
            return true;
        }
        // Any other member is left unhandled, for Qt to answer.
        return false;
    }

private:
    QVariantMap properties() const {
        // The tool tip carries only a title: no icon name, no pictures, no body text.
        const NotifierToolTip toolTip{.iconName = {}, .pixmaps = {}, .title = owner_.toolTip_, .text = {}};
        return {
            {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
            {QStringLiteral("Id"), QStringLiteral("ferlune")},
            {QStringLiteral("Title"), QStringLiteral("Ferlune")},
            {QStringLiteral("Status"), QStringLiteral("Active")},
            {QStringLiteral("WindowId"), 0},
            // No name: a theme's picture would hide the state the pictures show.
            {QStringLiteral("IconName"), QString()},
            {QStringLiteral("IconPixmap"), QVariant::fromValue(owner_.pixmaps_)},
            {QStringLiteral("ToolTip"), QVariant::fromValue(toolTip)},
            {QStringLiteral("ItemIsMenu"), false},
            {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(menuPath))},
        };
    }

    NotifierStatusItem& owner_;
};

// The menu's object: a fixed list of three entries and a separator.
class NotifierStatusItem::Menu final : public QDBusVirtualObject {
public:
    explicit Menu(NotifierStatusItem& owner) : owner_(owner) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"com.canonical.dbusmenu\">"
            "<property name=\"Version\" type=\"u\" access=\"read\"/>"
            "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
            "<property name=\"Status\" type=\"s\" access=\"read\"/>"
            "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
            "<method name=\"GetLayout\"><arg type=\"i\" name=\"parentId\" direction=\"in\"/>"
            "<arg type=\"i\" name=\"recursionDepth\" direction=\"in\"/>"
            "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
            "<arg type=\"u\" name=\"revision\" direction=\"out\"/>"
            "<arg type=\"(ia{sv}av)\" name=\"layout\" direction=\"out\"/></method>"
            "<method name=\"GetGroupProperties\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
            "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
            "<arg type=\"a(ia{sv})\" name=\"properties\" direction=\"out\"/></method>"
            "<method name=\"GetProperty\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
            "<arg type=\"s\" name=\"name\" direction=\"in\"/>"
            "<arg type=\"v\" name=\"value\" direction=\"out\"/></method>"
            "<method name=\"Event\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
            "<arg type=\"s\" name=\"eventId\" direction=\"in\"/><arg type=\"v\" name=\"data\" direction=\"in\"/>"
            "<arg type=\"u\" name=\"timestamp\" direction=\"in\"/></method>"
            "<method name=\"EventGroup\"><arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/>"
            "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
            "<method name=\"AboutToShow\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
            "<arg type=\"b\" name=\"needUpdate\" direction=\"out\"/></method>"
            "<method name=\"AboutToShowGroup\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
            "<arg type=\"ai\" name=\"updatesNeeded\" direction=\"out\"/>"
            "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
            "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\" direction=\"out\"/>"
            "<arg type=\"a(ias)\" direction=\"out\"/></signal>"
            "<signal name=\"LayoutUpdated\"><arg type=\"u\" direction=\"out\"/>"
            "<arg type=\"i\" direction=\"out\"/></signal>"
            "<signal name=\"ItemActivationRequested\"><arg type=\"i\" direction=\"out\"/>"
            "<arg type=\"u\" direction=\"out\"/></signal>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> arguments = message.arguments();
        if (message.interface() == propertiesInterface) {
            // Version 3 of the dbusmenu protocol; the text direction, status and empty theme path
            // never change.
            connection.send(propertiesReply(message, {{QStringLiteral("Version"), 3U},
                                                      {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                                                      {QStringLiteral("Status"), QStringLiteral("normal")},
                                                      {QStringLiteral("IconThemePath"), QStringList()}}));
            return true;
        }
        const QString member = message.member();
        if (member == QLatin1String("GetLayout")) {
            // GetLayout(parentId, recursionDepth, propertyNames): the property names are not
            // looked at, and each entry is sent with all its properties.
            const int parent = arguments.value(0).toInt();
            const int depth = arguments.value(1).toInt();
            // Id 0 is the root; any other id that entry() does not know gets NoSuchId.
            if (parent != 0 && !entry(parent)) {
                connection.send(message.createErrorReply(QStringLiteral("com.canonical.dbusmenu.Error.NoSuchId"),
                                                         QStringLiteral("No such menu entry")));
                return true;
            }
            // The root carries only children-display; an entry carries its own map. GetLayout(0,
            // -1) answers the root with all four entries as children, each without children of its
            // own; GetLayout(0, 0) answers the root alone.
            MenuLayout layout{.id = parent, .properties = parent == 0 ? root() : *entry(parent), .children = {}};
            if (parent == 0 && depth != 0) {
                for (const int id : ids()) {
                    // Each child goes in as a variant wrapping a MenuLayout, the av part of the
                    // signature.
                    layout.children.push_back(QDBusVariant(
                        QVariant::fromValue(MenuLayout{.id = id, .properties = *entry(id), .children = {}})));
                }
            }
            // revision is constant: the menu never changes, so no LayoutUpdated is ever sent.
            connection.send(message.createReply(QList<QVariant>{revision, QVariant::fromValue(layout)}));
            return true;
        }
        if (member == QLatin1String("GetGroupProperties")) {
            QList<int> wanted = qdbus_cast<QList<int>>(arguments.value(0));
            // An empty id list means every entry; the root is included only when 0 is asked for.
            if (wanted.isEmpty()) {
                wanted = ids();
            }
            QList<MenuItemProperties> result;
            for (const int id : wanted) {
                if (id == 0) {
                    result.push_back({.id = 0, .properties = root()});
                } else if (const std::optional<QVariantMap> properties = entry(id)) {
                    result.push_back({.id = id, .properties = *properties});
                }
            }
            connection.send(message.createReply(QVariant::fromValue(result)));
            return true;
        }
        if (member == QLatin1String("GetProperty")) {
            // GetProperty(id, name): the root's 0 is not among entry()'s cases, so it gets
            // NoSuchId just as an unknown entry or property name does.
            const std::optional<QVariantMap> properties = entry(arguments.value(0).toInt());
            const QString name = arguments.value(1).toString();
            if (!properties || !properties->contains(name)) {
                connection.send(message.createErrorReply(QStringLiteral("com.canonical.dbusmenu.Error.NoSuchId"),
                                                         QStringLiteral("No such menu entry or property")));
            } else {
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties->value(name)))));
            }
            return true;
        }
        if (member == QLatin1String("Event")) {
            connection.send(message.createReply());
            // Event(id, eventId, data, timestamp): the reply goes first; only "clicked" acts, and
            // other event kinds are acknowledged and dropped.
            if (arguments.value(1).toString() == QLatin1String("clicked")) {
                clicked(arguments.value(0).toInt());
            }
            return true;
        }
        if (member == QLatin1String("EventGroup")) {
            // a(isvu): each event's entry and kind.
            QList<int> errors;
            // The array is read by hand from the raw QDBusArgument, as a(isvu) has no registered
            // type; data and timestamp are read only to step past them.
            const QDBusArgument events = arguments.value(0).value<QDBusArgument>();
            events.beginArray();
            while (!events.atEnd()) {
                int id = 0;
                QString kind;
                QDBusVariant data;
                uint timestamp = 0;
                events.beginStructure();
                events >> id >> kind >> data >> timestamp;
                events.endStructure();
                // Ids that entry() does not know, 0 included, are returned in idErrors; the rest
                // of the group is still handled.
                if (!entry(id)) {
                    errors.push_back(id);
                } else if (kind == QLatin1String("clicked")) {
                    clicked(id);
                }
            }
            events.endArray();
            connection.send(message.createReply(QVariant::fromValue(errors)));
            return true;
        }
        if (member == QLatin1String("AboutToShow")) {
            // needUpdate false: the fixed menu never needs refreshing before it opens.
            connection.send(message.createReply(false));
            return true;
        }
        if (member == QLatin1String("AboutToShowGroup")) {
            // Two empty lists: no entry needs an update, and none is in error.
            connection.send(message.createReply(
                QList<QVariant>{QVariant::fromValue(QList<int>()), QVariant::fromValue(QList<int>())}));
            return true;
        }
        return false;
    }

private:
    static constexpr uint revision = 1;
    // The separator has an id of its own but no action, and clicked() ignores it.
    static constexpr int separatorEntry = 3;

    // The menu shows its entries in this order: Open Panel, Settings…, the separator, Quit.
    static QList<int> ids() { return {openPanelEntry, settingsEntry, separatorEntry, quitEntry}; }
    static QVariantMap root() { return {{QStringLiteral("children-display"), QStringLiteral("submenu")}}; }
    // Builds the entry's properties at each call and translates the labels then, so they follow
    // whatever translation is installed when the host asks.
    static std::optional<QVariantMap> entry(int id) {
        const auto item = [](const QString& title) {
            return QVariantMap{{QStringLiteral("type"), QStringLiteral("standard")},
                               {QStringLiteral("label"), title},
                               {QStringLiteral("enabled"), true},
                               {QStringLiteral("visible"), true}};
        };
        switch (id) {
        case openPanelEntry:
            return item(label("Open Panel"));
        case settingsEntry:
            return item(label("Settings…"));
        case separatorEntry:
            return QVariantMap{{QStringLiteral("type"), QStringLiteral("separator")},
                               {QStringLiteral("visible"), true}};
        case quitEntry:
            return item(label("Quit"));
        // Unknown ids, 0 included, give nothing; callers take that as no such entry.
        default:
            return std::nullopt;
        }
    }

    void clicked(int id) {
        // A pointer to the owner's handler member is picked now but read only when the deferred
        // work runs, so the handler in place at that time is the one called.
        std::function<void()> NotifierStatusItem::*action = nullptr;
        switch (id) {
        case openPanelEntry:
            action = &NotifierStatusItem::onClick;
            break;
        case settingsEntry:
            action = &NotifierStatusItem::onSettings;
            break;
        case quitEntry:
            action = &NotifierStatusItem::onQuit;
            break;
        // The separator and unknown ids do nothing.
        default:
            return;
        }
        owner_.later([&owner = owner_, action] {
            if (owner.*action) {
                (owner.*action)();
            }
        });
    }

    NotifierStatusItem& owner_;
};

// item_ and menu_ are made in the initializer list, before the body registers them on the bus.
NotifierStatusItem::NotifierStatusItem() : item_(std::make_unique<Item>(*this)), menu_(std::make_unique<Menu>(*this)) {
    // The custom types must be known to QtDBus before any reply carries them.
    registerTypes();
    static std::atomic<int> made{0};
    // The pid and a per-process count make the name unique: the first item of process 4242 is
    // org.kde.StatusNotifierItem-4242-1, a second one ends in -4242-2. The count is atomic, so
    // items made on different threads still differ.
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++made);
    QDBusConnection connection = bus();
    // Without a session bus nothing is registered and the item stays unseen; the setters still
    // keep their state.
    if (!connection.isConnected()) {
        return;
    }
    // SingleNode: each object answers for its own path only, not for paths below it.
    connection.registerVirtualObject(itemPath, item_.get(), QDBusConnection::SingleNode);
    connection.registerVirtualObject(menuPath, menu_.get(), QDBusConnection::SingleNode);
    if (!connection.registerService(service_)) {
        // Hosts also find the item under the connection's own name.
        service_ = connection.baseService();
        // ownsName_ false keeps the destructor from giving up a name it never held.
        ownsName_ = false;
    }
    // A panel restarting brings a new watcher, which knows nothing of the items the old one had.
    watcherWatch_ =
        std::make_unique<QDBusServiceWatcher>(watcherService, connection, QDBusServiceWatcher::WatchForRegistration);
    // context_ is the receiver, so the connection ends when context_ goes.
    QObject::connect(watcherWatch_.get(), &QDBusServiceWatcher::serviceRegistered, &context_,
                     [this] { registerWithWatcher(); });
    // Registering now covers a watcher that is already there; if none is, the call fails
    // unanswered, and serviceRegistered above registers later.
    registerWithWatcher();
}

NotifierStatusItem::~NotifierStatusItem() {
    // The watch goes first, so no re-registration is asked for while the item is being taken down.
    watcherWatch_.reset();
    QDBusConnection connection = bus();
    if (connection.isConnected()) {
        // Giving the name up tells the watcher the item has gone.
        if (ownsName_) {
            connection.unregisterService(service_);
        }
        // Unregistered here in the body, before item_ and menu_ are destroyed with the members, so
        // the bus never dispatches to an object that is gone.
        connection.unregisterObject(itemPath);
        connection.unregisterObject(menuPath);
    }
}

void NotifierStatusItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                       watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    // The watcher is given the bus name; when the own name could not be taken, that is the
    // connection's unique name. The call is not waited for: a hung watcher must not stall the main
    // thread.
    call << service_;
    // Not waited for: a hung watcher must not stall the main thread.
    bus().asyncCall(call);
}

void NotifierStatusItem::emitSignal(const QString& name) {
    // The signals carry no arguments; hosts re-read the property a signal names.
    bus().send(QDBusMessage::createSignal(itemPath, itemInterface, name));
}

void NotifierStatusItem::later(const std::function<void()>& work) {
    // With context_ as the context object, work still waiting when context_ is destroyed is
    // dropped rather than run.
    QTimer::singleShot(0, &context_, work);
}

void NotifierStatusItem::setIcon(const QIcon& icon) {
    QList<NotifierPixmap> next = pixmaps(icon);
    // Compares the size and the bytes of every picture, in order; an icon whose pictures all match
    // sends no NewIcon.
    const bool same = next.size() == pixmaps_.size() &&
                      std::equal(next.begin(), next.end(), pixmaps_.begin(), [](const auto& a, const auto& b) {
                          return a.width == b.width && a.height == b.height && a.argb == b.argb;
                      });
    if (same) {
        return;
    }
    pixmaps_ = std::move(next);
    emitSignal(QStringLiteral("NewIcon"));
}

void NotifierStatusItem::setToolTip(const QString& text) {
    if (text == toolTip_) {
        return;
    }
    toolTip_ = text;
    emitSignal(QStringLiteral("NewToolTip"));
}

QList<NotifierPixmap> NotifierStatusItem::pixmaps(const QIcon& icon) {
    QList<NotifierPixmap> result;
    // One picture per size the icon lists; an icon that lists no sizes gives an empty list.
    for (const QSize& size : icon.availableSizes()) {
        // ARGB32, so each scan line is a run of QRgb words, 0xAARRGGBB, whatever format the pixmap
        // itself has.
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        NotifierPixmap pixmap{.width = image.width(), .height = image.height(), .argb = {}};
        // Four bytes per pixel: a 22×22 picture takes 1936 bytes.
        pixmap.argb.resize(qsizetype(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<uchar*>(pixmap.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Written big-endian, so the bytes come out as A, R, G, B: an opaque red
                // 0xFFFF0000 becomes FF FF 00 00.
                qToBigEndian<quint32>(line[x], out);
                out += 4;
            }
        }
        result.push_back(std::move(pixmap));
    }
    return result;
}

void NotifierStatusItem::registerTypes() {
    // A function-local static is initialised once, even with several items or threads, so the
    // registration runs at most once per process.
    static const bool registered = [] {
        qDBusRegisterMetaType<NotifierPixmap>();
        qDBusRegisterMetaType<QList<NotifierPixmap>>();
        qDBusRegisterMetaType<NotifierToolTip>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuItemProperties>();
        qDBusRegisterMetaType<QList<MenuItemProperties>>();
        return true;
    }();
    (void)registered;
}

} // namespace ferlune

// (iiay): width, height, then the bytes, one element of IconPixmap's a(iiay).
QDBusArgument& operator<<(QDBusArgument& argument, const ferlune::NotifierPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ferlune::NotifierPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

// (sa(iiay)ss), the ToolTip signature that introspect() announces.
QDBusArgument& operator<<(QDBusArgument& argument, const ferlune::NotifierToolTip& toolTip) {
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ferlune::NotifierToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}

// (ia{sv}av): the children array is opened with QDBusVariant's element type, so an empty children
// list still marshals as av.
QDBusArgument& operator<<(QDBusArgument& argument, const ferlune::MenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const QDBusVariant& child : layout.children) {
        argument << child;
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ferlune::MenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    // Cleared first, so a layout read into twice does not keep the old children.
    layout.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        layout.children.push_back(child);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// (ia{sv}), one element of GetGroupProperties' a(ia{sv}) reply.
QDBusArgument& operator<<(QDBusArgument& argument, const ferlune::MenuItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ferlune::MenuItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}
