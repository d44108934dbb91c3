#include "App/AppDelegate.h"

#include "App/Linux/LinuxDesktop.h"
#include "App/Linux/LinuxTrayHostWatch.h"
#include "App/Linux/NotifierStatusItem.h"
#include "App/Linux/TrayStatusItem.h"
#include "App/Sim/SimStatusItem.h"
#include "Core/CoordinatorHarness.h"
#include "Core/LoginItem.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Core/UserDefaults.h"
#include "Support/IconContrast.h"
#include "Support/RequireService.h"
#include "Support/ScopedVariable.h"
#include "Support/TempFolder.h"
#include "Support/TestStatusNotifierWatcher.h"

#include <QApplication>
#include <QCursor>
#include <QDBusPendingCall>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <type_traits>

namespace ferlune {
namespace {

// Runs the event loop until `condition` holds or a few seconds pass: the tray host and the X server answer in
// their own time.
// The limit only says when to give up on what must happen: trays, panels and window managers take their time on a
// loaded machine.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

// Turns the event loop for a while: what the tray and the X server do meanwhile is looked at after.
void pause(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

QStringList trayerArguments() {
    return {QStringLiteral("--edge"),   QStringLiteral("top"),         QStringLiteral("--align"),
            QStringLiteral("right"),    QStringLiteral("--widthtype"), QStringLiteral("request"),
            QStringLiteral("--height"), QStringLiteral("24"),          QStringLiteral("--SetDockType"),
            QStringLiteral("true")};
}

bool trayHostRunning() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != None;
    XCloseDisplay(display);
    return owned;
}

// The pointer is moved first and the click sent once the icon has seen it arrive: a press that comes with the
// move itself can reach the icon before it knows the pointer is inside.
bool click(QPoint at) {
    if (QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}) != 0) {
        return false;
    }
    waitFor([at] { return QCursor::pos() == at; });
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < settle) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

// The whole delegate on the simulated desktop, with the real tray icon in a real tray host (trayer, at the top
// right of the screen).
TEST(TrayPanelX11, ClickOnTheIconOpensThePanelBesideItAndASecondClickClosesIt) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr, "X server");
    FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty(), "trayer");
    FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
    QProcess trayer;
    trayer.start(QStringLiteral("trayer"), trayerArguments());
    ASSERT_TRUE(trayer.waitForStarted());
    ASSERT_TRUE(waitFor(trayHostRunning)) << "trayer took no tray selection";

    CoordinatorHarness h;
    h.start();
    TempFolder folder;
    SettingsStore store(folder / "settings.json", h.mainQueue, h.mainQueue);
    PermissionMonitor permission([] { return true; }, h.mainQueue);
    LoginItem login{folder / "autostart" / "org.ferlune.Ferlune.desktop", "/usr/bin/ferlune"};
    MemoryUserDefaults defaults;
    AppDelegate::Desktop desktop = h.desktop.delegateDesktop();
    desktop.makeStatusItem = [](TrayKind) { return std::make_unique<TrayStatusItem>(); };
    h.desktop.trayHost.current = TrayKind::xembed;
    {
        Settings done = store.settings();
        done.general.tutorialDone = true;
        store.setSettings(done);
    }
    AppDelegate delegate({
        .main = h.mainQueue,
        .store = store,
        .coordinator = *h.coordinator,
        .permission = permission,
        .login = login,
        .defaults = defaults,
        .desktop = desktop,
        .quit = [] {},
    });
    delegate.applicationDidFinishLaunching();
    h.settle();
    EXPECT_EQ(delegate.panel(), nullptr) << "the first click makes the panel";
    ASSERT_NE(delegate.statusItem(), nullptr);
    ASSERT_TRUE(waitFor([&] { return delegate.statusItem()->geometry().isValid(); })) << "the icon never docked";
    const QRect icon = delegate.statusItem()->geometry();

    ASSERT_TRUE(click(icon.center()));
    ASSERT_TRUE(waitFor([&] { return delegate.panel() != nullptr && delegate.panel()->isVisible(); }))
        << "the click did not open the panel";
    const QRect panel = delegate.panel()->frameGeometry();
    EXPECT_GE(panel.top(), icon.bottom()) << "a tray at the top opens the panel below the icon";
    EXPECT_LE(panel.top(), icon.bottom() + 20);
    EXPECT_LE(panel.left(), icon.center().x());
    EXPECT_GE(panel.right(), icon.center().x());

    ASSERT_TRUE(click(icon.center()));
    EXPECT_TRUE(waitFor([&] { return !delegate.panel()->isVisible(); })) << "the second click did not close it";
    // The click that closed it must not open it again.
    const auto settleUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settleUntil) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(delegate.panel()->isVisible());

    delegate.applicationWillTerminate();
    trayer.terminate();
    trayer.waitForFinished(3000);
}

// With no tray yet the program waits by listening, not by looking twice a second, and a tray that comes, or goes,
// is noticed at once.
TEST(TrayHostWatchX11, ATrayThatComesLaterOrGoesIsHeardWithoutPolling) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr, "X server");
    FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty(), "trayer");
    ASSERT_TRUE(waitFor([] { return !trayHostRunning(); })) << "an earlier test's tray is still there";

    LinuxTrayHostWatch watch;
    int appeared = 0;
    watch.onChanged = [&appeared] { ++appeared; };
    watch.start();
    EXPECT_FALSE(watch.present());
    EXPECT_FALSE(watch.polls()) << "the X server can tell when a tray comes";
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < settle) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(appeared, 0);

    QProcess trayer;
    trayer.start(QStringLiteral("trayer"), trayerArguments());
    ASSERT_TRUE(trayer.waitForStarted());
    EXPECT_TRUE(waitFor([&appeared] { return appeared == 1; })) << "the tray's arrival went unheard";
    EXPECT_EQ(watch.kind(), TrayKind::xembed);
    pause(200);
    EXPECT_EQ(appeared, 1) << "it says so once";
    // The watch goes on listening: the tray's going is heard too.
    trayer.terminate();
    trayer.waitForFinished(3000);
    EXPECT_TRUE(waitFor([&appeared] { return appeared == 2; })) << "the tray's going went unheard";
    EXPECT_EQ(watch.kind(), TrayKind::none);
    EXPECT_FALSE(watch.polls());
}

// The delegate on the simulated desktop with the program's own tray watch and icons, as the program puts them
// together: it sees the real trays of the test's X server and session bus.
struct RealTray {
    RealTray() {
        Settings done = store.settings();
        done.general.tutorialDone = true;
        store.setSettings(done);
        AppDelegate::Desktop base = h.desktop.delegateDesktop();
        delegate = std::make_unique<AppDelegate>(AppDelegate::Services{
            .main = h.mainQueue,
            .store = store,
            .coordinator = *h.coordinator,
            .permission = permission,
            .login = login,
            .defaults = defaults,
            .desktop = {.appVolume = base.appVolume,
                        .muteWatch = base.muteWatch,
                        .trayHost = watch,
                        .makeStatusItem = makeStatusItem},
            .quit = [this] { ++quits; },
        });
        delegate->applicationDidFinishLaunching();
        h.settle();
    }
    ~RealTray() {
        delegate->applicationWillTerminate();
        delegate.reset();
        QApplication::processEvents();
    }
    // An icon of that kind, docked where the tray shows it.
    template <typename Item> bool shows() {
        auto* item = dynamic_cast<Item*>(delegate->statusItem());
        return item != nullptr && (std::is_same_v<Item, NotifierStatusItem> || item->geometry().isValid());
    }
    void setPaused(bool paused) {
        Settings next = store.settings();
        next.general.paused = paused;
        store.setSettings(next);
        h.settle();
    }

    CoordinatorHarness h;
    bool started = (h.start(), true);
    TempFolder folder;
    SettingsStore store{folder / "settings.json", h.mainQueue, h.mainQueue};
    PermissionMonitor permission{[] { return true; }, h.mainQueue};
    LoginItem login{folder / "autostart" / "org.ferlune.Ferlune.desktop", "/usr/bin/ferlune"};
    MemoryUserDefaults defaults;
    LinuxTrayHostWatch watch;
    int quits = 0;
    std::unique_ptr<AppDelegate> delegate;
};

// tint2 as a new user first starts it: it writes its default configuration (a dark panel along the bottom, with
// an XEmbed tray) into the empty home it is given.
struct Tint2 {
    explicit Tint2(const TempFolder& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / "config").string()));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("tint2"), {});
    }
    ~Tint2() {
        process.terminate();
        process.waitForFinished(3000);
    }
    QProcess process;
};

// The screen's pixels in `rect`, as the X server shows them.
QImage screenAt(const QRect& rect) {
    QImage result(rect.size(), QImage::Format_RGB32);
    result.fill(Qt::black);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return result;
    }
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), rect.x(), rect.y(), static_cast<unsigned>(rect.width()),
                  static_cast<unsigned>(rect.height()), AllPlanes, ZPixmap);
    if (image != nullptr) {
        for (int y = 0; y < rect.height(); ++y) {
            for (int x = 0; x < rect.width(); ++x) {
                result.setPixel(x, y, 0xff000000U | (XGetPixel(image, x, y) & 0xffffffU));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return result;
}

// The tray's own colour around an icon it shows: the middle of the icon's top row, which the drawing leaves clear
// and the tray's background shows through.
QColor trayColour(const QImage& icon) {
    return QColor(icon.pixel(icon.width() / 2, 0));
}

void saveRender(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(FERLUNE_RENDER_DIR);
    QDir().mkpath(folder);
    image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(folder + '/' + name);
}

// The icon as the tray shows it, measured against the tray's own colour beside it: its strokes stand out by 3:1 or
// more, and pausing changes what is seen.
// The tray paints in its own time: the screen is looked at until it shows what is expected, or until the limit
// says it never will.
void expectTheIconStandsOutInTheTray(RealTray& tray, const QString& name) {
    QRect icon;
    QImage well;
    QColor panel;
    SeenInk seen;
    waitFor([&] {
        icon = tray.delegate->statusItem()->geometry();
        well = screenAt(icon);
        panel = trayColour(well);
        seen = seenInk(well, panel);
        return seen.count >= icon.width() * 3;
    });
    saveRender(well, QStringLiteral("tray-%1-well.png").arg(name));
    EXPECT_GE(seen.count, icon.width() * 3) << "on the tray's " << panel.name().toStdString();

    tray.setPaused(true);
    QImage paused;
    waitFor([&] {
        paused = screenAt(icon);
        return differing(seen, seenInk(paused, panel)) >= icon.width() / 2;
    });
    saveRender(paused, QStringLiteral("tray-%1-paused.png").arg(name));
    EXPECT_GE(differing(seen, seenInk(paused, panel)), icon.width() / 2) << "pausing shows";
    tray.setPaused(false);
}

TEST(TrayIconX11, TheIconStandsOutOnTint2sDefaultDarkPanelAndOnTrayer) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr, "X server");
    FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("tint2")).isEmpty(), "tint2");
    FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty(), "trayer");
    ASSERT_TRUE(waitFor([] { return !trayHostRunning(); })) << "an earlier test's tray is still there";
    {
        TempFolder home;
        Tint2 tint2(home);
        ASSERT_TRUE(waitFor(trayHostRunning)) << "tint2 took no tray selection";
        RealTray tray;
        ASSERT_TRUE(waitFor([&] { return tray.shows<TrayStatusItem>(); })) << "the icon never docked in tint2";
        expectTheIconStandsOutInTheTray(tray, QStringLiteral("tint2"));
    }
    ASSERT_TRUE(waitFor([] { return !trayHostRunning(); }));
    {
        QProcess trayer;
        trayer.start(QStringLiteral("trayer"), trayerArguments());
        ASSERT_TRUE(waitFor(trayHostRunning)) << "trayer took no tray selection";
        RealTray tray;
        ASSERT_TRUE(waitFor([&] { return tray.shows<TrayStatusItem>(); })) << "the icon never docked in trayer";
        expectTheIconStandsOutInTheTray(tray, QStringLiteral("trayer"));
        trayer.terminate();
        trayer.waitForFinished(3000);
    }
}

// Sets the colours an XEmbed tray announces on its manager window: foreground, error, warning, success.
void announceTrayColours(const QColor& foreground) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const ::Window tray = XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False));
    ASSERT_NE(tray, 0UL);
    long values[12] = {};
    for (int i = 0; i < 12; i += 3) {
        values[i] = foreground.red() * 257;
        values[i + 1] = foreground.green() * 257;
        values[i + 2] = foreground.blue() * 257;
    }
    XChangeProperty(display, tray, XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(values), 12);
    XCloseDisplay(display);
}

// A tray that announces its colours gets the icon in its own foreground, without the rim.
TEST(TrayIconX11, AnXEmbedTrayThatAnnouncesItsColoursGetsTheIconInItsForeground) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr, "X server");
    FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty(), "trayer");
    ASSERT_TRUE(waitFor([] { return !trayHostRunning(); })) << "an earlier test's tray is still there";
    QProcess trayer;
    trayer.start(QStringLiteral("trayer"), trayerArguments());
    ASSERT_TRUE(waitFor(trayHostRunning)) << "trayer took no tray selection";
    const QColor announced(200, 40, 20);
    announceTrayColours(announced);
    EXPECT_EQ(TrayStatusItem::announcedForeground(), announced);
    {
        RealTray tray;
        ASSERT_TRUE(waitFor([&] { return tray.shows<TrayStatusItem>(); })) << "the icon never docked";
        EXPECT_FALSE(tray.delegate->statusItem()->ink().rim.has_value());
        const auto strokesIn = [&](const QColor& colour) {
            const QImage shown = screenAt(tray.delegate->statusItem()->geometry());
            int inColour = 0;
            int dark = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor pixel(shown.pixel(x, y));
                    inColour += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                                            std::abs(pixel.blue() - colour.blue()) <
                                        30
                                    ? 1
                                    : 0;
                    dark += pixel.lightness() < 40 ? 1 : 0;
                }
            }
            saveRender(shown, QStringLiteral("tray-trayer-announced-%1.png").arg(colour.name().mid(1)));
            EXPECT_EQ(dark, 0) << "no rim";
            return inColour >= shown.width();
        };
        pause(300);
        EXPECT_TRUE(strokesIn(announced)) << "the strokes are in the tray's colour";

        // The tray changes its colours while the icon shows: the icon follows.
        const QColor next(20, 60, 200);
        announceTrayColours(next);
        EXPECT_TRUE(waitFor([&] {
            pause(100);
            return strokesIn(next);
        })) << "the icon kept the old colour";
    }
    trayer.terminate();
    trayer.waitForFinished(3000);
}

// Asks the item over the bus from the watcher's connection, as a host does, and waits for the answer.
QDBusMessage ask(TestStatusNotifierWatcher& watcher, const QDBusMessage& message) {
    QDBusPendingCall pending = watcher.ask(message);
    waitFor([&] { return pending.isFinished(); });
    return pending.reply();
}

QImage pixmapImage(const NotifierPixmap& pixmap) {
    QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
    const auto* bytes = reinterpret_cast<const uchar*>(pixmap.argb.constData());
    for (int i = 0; i < pixmap.width * pixmap.height; ++i) {
        image.setPixel(i % pixmap.width, i / pixmap.width, qFromBigEndian<quint32>(bytes + 4 * i));
    }
    return image;
}

// A StatusNotifier host composites the pixmap it receives over its own panel, whose colour the item is never told:
// the strokes stand out on a dark and on a light panel. A right click shows the item's menu, read over dbusmenu.
TEST(TrayIconX11, AStatusNotifierHostGetsAPixmapSeenOnDarkAndLightPanelsAndAMenu) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr, "X server");
    FERLUNE_REQUIRE_SERVICE(QDBusConnection::sessionBus().isConnected(), "A session bus");
    ASSERT_TRUE(waitFor([] { return !trayHostRunning(); })) << "an earlier test's tray is still there";
    TestStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.registered());
    NotifierStatusItem::registerTypes();
    RealTray tray;
    ASSERT_TRUE(waitFor([&] { return !watcher.items().isEmpty(); })) << "the item never registered";
    ASSERT_TRUE(tray.shows<NotifierStatusItem>());
    const QString item = watcher.items().first();
    EXPECT_EQ(item, dynamic_cast<NotifierStatusItem*>(tray.delegate->statusItem())->service());

    const auto properties = [&] {
        QDBusMessage call =
            QDBusMessage::createMethodCall(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll");
        call << QStringLiteral("org.kde.StatusNotifierItem");
        const QDBusMessage reply = ask(watcher, call);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return qdbus_cast<QVariantMap>(reply.arguments().value(0));
    };
    const auto picture = [&](int side) {
        for (const NotifierPixmap& pixmap :
             qdbus_cast<QList<NotifierPixmap>>(properties().value("IconPixmap").value<QDBusArgument>())) {
            if (pixmap.width == side) {
                return pixmapImage(pixmap);
            }
        }
        return QImage();
    };
    const QImage well = picture(22);
    ASSERT_FALSE(well.isNull());
    tray.setPaused(true);
    const QImage paused = picture(22);
    tray.setPaused(false);
    // Plain black strokes on white, the crisp case, for comparison.
    const QImage crisp = onPanel(StatusIcon::pictures({}, {.glyph = Qt::black}).at(1), Qt::white);
    const int crispInk = seenInk(crisp, Qt::white).count;
    for (const QColor& panel : {QColor(0, 0, 0), QColor(53, 53, 53), QColor(240, 240, 240), QColor(255, 255, 255)}) {
        SCOPED_TRACE(panel.name().toStdString());
        const SeenInk seen = seenInk(onPanel(well, panel), panel);
        EXPECT_GE(seen.count, crispInk * 7 / 10);
        EXPECT_GE(differing(seen, seenInk(onPanel(paused, panel), panel)), 11) << "pausing shows";
        saveRender(onPanel(well, panel), QStringLiteral("notifier-host-%1.png").arg(panel.name().mid(1)));
    }
    const NotifierToolTip toolTip = qdbus_cast<NotifierToolTip>(properties().value("ToolTip").value<QDBusArgument>());
    EXPECT_EQ(toolTip.title, "Ferlune");

    // The menu a host shows on a right click.
    const QString menu = properties().value("Menu").value<QDBusObjectPath>().path();
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_NE(menu, "/NO_DBUSMENU");
    QDBusMessage getLayout = QDBusMessage::createMethodCall(item, menu, "com.canonical.dbusmenu", "GetLayout");
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage layoutReply = ask(watcher, getLayout);
    ASSERT_EQ(layoutReply.type(), QDBusMessage::ReplyMessage) << layoutReply.errorMessage().toStdString();
    const MenuLayout layout = qdbus_cast<MenuLayout>(layoutReply.arguments().value(1));
    QStringList labels;
    QList<int> ids;
    for (const QDBusVariant& child : layout.children) {
        const MenuLayout entry = qdbus_cast<MenuLayout>(child.variant());
        if (entry.properties.value("type").toString() != "separator") {
            labels << entry.properties.value("label").toString();
            ids << entry.id;
        }
    }
    EXPECT_EQ(labels, QStringList({"Open Panel", "Settings…", "Quit"}));
    ASSERT_EQ(ids.size(), 3);
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(item, menu, "com.canonical.dbusmenu", "AboutToShow");
    aboutToShow << 0;
    EXPECT_EQ(ask(watcher, aboutToShow).type(), QDBusMessage::ReplyMessage);

    const auto click = [&](int id) {
        QDBusMessage event = QDBusMessage::createMethodCall(item, menu, "com.canonical.dbusmenu", "Event");
        event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0U;
        EXPECT_EQ(ask(watcher, event).type(), QDBusMessage::ReplyMessage);
    };
    click(ids[0]);
    EXPECT_TRUE(waitFor([&] { return tray.delegate->panel() != nullptr && tray.delegate->panel()->isVisible(); }))
        << "\"Open Panel\"";
    click(ids[1]);
    EXPECT_TRUE(waitFor([&] {
        return tray.delegate->settingsWindow() != nullptr && tray.delegate->settingsWindow()->isVisible();
    })) << "\"Settings…\"";
    click(ids[2]);
    EXPECT_TRUE(waitFor([&] { return tray.quits == 1; })) << "\"Quit\"";
}

// A panel of the other kind replaces the tray, and back: the icon is made again for the tray that is there.
TEST(TrayIconX11, TheIconFollowsATrayOfTheOtherKindTakingOver) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr, "X server");
    FERLUNE_REQUIRE_SERVICE(QDBusConnection::sessionBus().isConnected(), "A session bus");
    FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("tint2")).isEmpty(), "tint2");
    FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty(), "trayer");
    ASSERT_TRUE(waitFor([] { return !trayHostRunning(); })) << "an earlier test's tray is still there";
    TempFolder home;
    auto tint2 = std::make_unique<Tint2>(home);
    ASSERT_TRUE(waitFor(trayHostRunning)) << "tint2 took no tray selection";
    RealTray tray;
    ASSERT_TRUE(waitFor([&] { return tray.shows<TrayStatusItem>(); })) << "the icon never docked in tint2";

    // tint2 gives way to a StatusNotifier panel.
    tint2.reset();
    {
        TestStatusNotifierWatcher watcher;
        ASSERT_TRUE(watcher.registered());
        ASSERT_TRUE(waitFor([&] { return !watcher.items().isEmpty(); })) << "no item for the StatusNotifier host";
        EXPECT_TRUE(tray.shows<NotifierStatusItem>());
    }
    // That panel gives way to trayer.
    QProcess trayer;
    trayer.start(QStringLiteral("trayer"), trayerArguments());
    ASSERT_TRUE(waitFor(trayHostRunning)) << "trayer took no tray selection";
    ASSERT_TRUE(waitFor([&] { return tray.shows<TrayStatusItem>(); })) << "the icon never docked in trayer";
    QRect icon;
    int seen = 0;
    waitFor([&] {
        icon = tray.delegate->statusItem()->geometry();
        const QImage shown = screenAt(icon);
        seen = seenInk(shown, trayColour(shown)).count;
        return seen >= icon.width() * 3;
    });
    EXPECT_GE(seen, icon.width() * 3) << "docked and drawn";
    trayer.terminate();
    trayer.waitForFinished(3000);
}

// The share of pixels in the X server's picture of `window`'s client area that are not black: what the user sees,
// not what the widget believes it drew.
double litShare(QWidget* window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, static_cast<::Window>(window->winId()), &attributes);
    XImage* image =
        XGetImage(display, static_cast<::Window>(window->winId()), 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    double share = 0;
    if (image != nullptr) {
        int lit = 0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                lit += (XGetPixel(image, x, y) & 0xffffff) != 0 ? 1 : 0;
            }
        }
        share = static_cast<double>(lit) / (image->width * image->height);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return share;
}

// Presses Export and Import in the settings window: each opens the desktop's file dialog, which must paint.
void expectTheFileDialogsPaint(AppDelegate& delegate, UserDefaults& defaults) {
    defaults.setValue(QStringLiteral("settingsTab"), QStringLiteral("general"));
    delegate.openSettings();
    ASSERT_TRUE(waitFor([&] { return delegate.settingsWindow()->isVisible(); }));

    for (const QString& name : {QStringLiteral("Export…"), QStringLiteral("Import…")}) {
        SCOPED_TRACE(name.toStdString());
        QPushButton* button = nullptr;
        for (QPushButton* candidate : delegate.settingsWindow()->findChildren<QPushButton*>()) {
            if (candidate->text() == name) {
                button = candidate;
            }
        }
        ASSERT_NE(button, nullptr);
        // The dialog runs its own loop inside the click: it is looked at, then dismissed, from a timer.
        double lit = -1;
        QTimer look;
        look.setInterval(50);
        const auto started = std::chrono::steady_clock::now();
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr && std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
                if (QWidget* other = QApplication::activeModalWidget()) {
                    other->close();
                }
                return;
            }
            if (dialog == nullptr || !dialog->isVisible() ||
                std::chrono::steady_clock::now() - started < std::chrono::milliseconds(1500)) {
                return;
            }
            lit = litShare(dialog);
            dialog->reject();
        });
        look.start();
        button->click();
        look.stop();
        EXPECT_GT(lit, 0.5) << "the dialog's client area stays black";
    }
}

TEST(SettingsWindowX11, TheExportAndImportDialogsPaint) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr, "X server");
    CoordinatorHarness h;
    h.start();
    TempFolder folder;
    SettingsStore store(folder / "settings.json", h.mainQueue, h.mainQueue);
    PermissionMonitor permission([] { return true; }, h.mainQueue);
    LoginItem login{folder / "autostart" / "org.ferlune.Ferlune.desktop", "/usr/bin/ferlune"};
    MemoryUserDefaults defaults;
    AppDelegate delegate({.main = h.mainQueue,
                          .store = store,
                          .coordinator = *h.coordinator,
                          .permission = permission,
                          .login = login,
                          .defaults = defaults,
                          .desktop = h.desktop.delegateDesktop(),
                          .quit = [] {}});
    delegate.applicationDidFinishLaunching();
    h.settle();
    expectTheFileDialogsPaint(delegate, defaults);
}

// The same on the program's own Linux desktop, put together as the program does it: its queues, its connections
// to the X server and the sound server, the tray watch, the clipboard, the on-screen displays made ahead.
TEST(SettingsWindowX11, TheExportAndImportDialogsPaintOnTheLinuxDesktop) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr, "X server");
    TempFolder folder;
    // The records and shortcuts the desktop keeps in the user's configuration are the test's own.
    const ScopedVariable config("XDG_CONFIG_HOME", (folder / "config").c_str());
    const std::unique_ptr<LinuxDesktop> desktop = LinuxDesktop::connect();
    ASSERT_NE(desktop, nullptr);
    ASSERT_EQ(desktop->open({.favouritesFile = folder / "pinned-clips.json"}), std::nullopt);
    {
        const Queues queues = desktop->queues();
        SettingsStore store(folder / "settings.json", queues.main, desktop->clock());
        Coordinator coordinator(desktop->coordinatorBackends());
        desktop->showLevelsOn(&coordinator.runner().hud());
        PermissionMonitor permission(desktop->permissionCheck(), queues.main, &desktop->permissionChanges());
        LoginItem login{folder / "autostart" / "org.ferlune.Ferlune.desktop", "/usr/bin/ferlune"};
        MemoryUserDefaults defaults;
        AppDelegate delegate({.main = queues.main,
                              .store = store,
                              .coordinator = coordinator,
                              .permission = permission,
                              .login = login,
                              .defaults = defaults,
                              .desktop = desktop->delegateDesktop(),
                              .quit = [] {}});
        delegate.applicationDidFinishLaunching();
        desktop->warmOverlays();
        expectTheFileDialogsPaint(delegate, defaults);

        delegate.applicationWillTerminate();
        QApplication::processEvents();
        coordinator.arbiter().releaseEverything();
        desktop->finishQueuedWork();
    }
    desktop->releaseXTestHolds();
}

} // namespace
} // namespace ferlune
