#include "App/AppDelegate.h"

#include "App/Linux/LinuxDesktop.h"
#include "App/Linux/LinuxTrayHostWatch.h"
#include "App/Linux/TrayStatusItem.h"
#include "App/Sim/SimStatusItem.h"
#include "Core/CoordinatorHarness.h"
#include "Core/LoginItem.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Core/UserDefaults.h"
#include "Support/RequireService.h"
#include "Support/ScopedVariable.h"
#include "Support/TempFolder.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace ferlune {
namespace {

// Runs the event loop until `condition` holds or a few seconds pass: the tray host and the X server answer in
// their own time.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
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
    desktop.makeStatusItem = [] { return std::make_unique<TrayStatusItem>(); };
    h.desktop.trayHost.here = true;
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

// With no tray yet the program waits by listening, not by looking twice a second, and a tray that comes is
// noticed at once.
TEST(TrayHostWatchX11, ATrayThatComesLaterIsHeardWithoutPolling) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr, "X server");
    FERLUNE_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty(), "trayer");
    ASSERT_TRUE(waitFor([] { return !trayHostRunning(); })) << "an earlier test's tray is still there";

    LinuxTrayHostWatch watch;
    int appeared = 0;
    watch.onAppeared = [&appeared] { ++appeared; };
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
    EXPECT_TRUE(watch.present());
    trayer.terminate();
    trayer.waitForFinished(3000);
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(appeared, 1) << "it says so once";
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
