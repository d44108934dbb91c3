// gtest and Qt first: Xlib's None, Bool and Status macros break their headers.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Support/TestCoreApplication.h"

#include "Platform/Actions/ActionRunner.h"
#include "Platform/Actions/Sim/SimLevelControl.h"
#include "Platform/Actions/Sim/SimShortcutsCatalog.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Sim/SimAppVolume.h"
#include "Platform/Audio/Sim/SimMediaKeys.h"
#include "Platform/Audio/Sim/SimSoundServer.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/Sim/SimClipWheelView.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Desktop/Linux/DesktopEntries.h"
#include "Platform/Desktop/Linux/LinuxApplications.h"
#include "Platform/Desktop/Linux/X11Desktops.h"
#include "Platform/Desktop/Linux/X11FrontApplication.h"
#include "Platform/Desktop/Linux/X11Windows.h"
#include "Platform/Desktop/Sim/SimDesktopShell.h"
#include "Platform/Keys/Sim/SimKeyboard.h"
#include "Platform/Lights/Sim/SimKeyboardBacklight.h"
#include "Platform/Overlays/Sim/SimAppStripView.h"
#include "Platform/Overlays/Sim/SimHudView.h"
#include "Platform/X11/XConnection.h"
#include "Support/RequireService.h"
#include "TestApplications.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ferlune {
namespace {

namespace fs = std::filesystem;

// The open-application command on a real X server: the desktop entry starts through GIO, the window manager
// shows its window, and the front application the history follows is that entry.
class LinuxApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
        ensureTestCoreApplication();
        fs::remove_all(scratch);
        fs::create_directories(scratch / "data/applications");
        entry = scratch / "data/applications/ferlune-test-gamma.desktop";
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Gamma Test\nExec=" << FERLUNE_TEST_WINDOW
                             << " \"Gamma; touch " << (scratch / "pwned").string()
                             << "\" %U\nStartupWMClass=FerluneTestWindow\n";
        ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
        x = XConnection::open();
        windows = X11Windows::create();
        // The test's one scheduler stands for both the entries queue and the main queue.
        entries = std::make_unique<DesktopEntries>(main, main);
        entries->start();
        main.runPending();
        front = X11FrontApplication::create(*entries);
        ASSERT_TRUE(x && windows && front);
        desktops = std::make_unique<X11Desktops>(*x, SystemClock::shared());
        applications = std::make_unique<LinuxApplications>(*x, *entries);
        clipboardHistory = std::make_unique<ClipboardHistory>(
            ClipboardHistory::Backends{.clipboard = clipboard, .front = *front, .main = main});
        runner = std::make_unique<ActionRunner>(ActionRunner::Backends{
            .input = {.keyboard = keyboard, .layout = keyboard},
            .desktop = {.desktops = *desktops,
                        .windows = *windows,
                        .applications = *applications,
                        .shell = shell,
                        .shortcuts = shortcuts,
                        .front = *front},
            .sound = {.media = media,
                      .levels = {volumeLevel, brightnessLevel, lightLevel, appVolumeLevel},
                      .keyboardLight = light,
                      .appVolume = appVolume,
                      .audio = audio,
                      .nowPlaying = nullptr},
            .overlays = {.hud = hud, .strip = strip, .wheel = wheelView},
            .clipboard = *clipboardHistory,
            .queues = {.main = main, .audio = main},
            .ownPid = ::getpid(),
        });
    }

    bool waitWithEvents(const std::function<bool()>& done) {
        return eventually([&] {
            QCoreApplication::processEvents();
            return done();
        });
    }

    std::optional<Windows::Id> windowTitled(const std::string& title) {
        for (const auto id : windows->list()) {
            char* name = nullptr;
            if (XFetchName(x->display(), static_cast<Window>(id), &name) != 0 && name != nullptr) {
                const bool match = title == name;
                XFree(name);
                if (match) {
                    return id;
                }
            }
        }
        return std::nullopt;
    }

    void fire(const ActionConfig& config) {
        runner->fire(config, std::nullopt);
        main.runPending();
    }

    fs::path scratch = fs::path(::testing::TempDir()) / "ferlune-LinuxApplicationsTest";
    fs::path entry;
    TestApplications apps;
    ManualScheduler main;
    // What the runner needs besides the desktop.
    SimKeyboard keyboard;
    SimMediaKeys media;
    SimLevelControl volumeLevel{main};
    SimLevelControl brightnessLevel{main};
    SimLevelControl lightLevel{main};
    SimLevelControl appVolumeLevel{main};
    SimKeyboardBacklight light{100, 50};
    SimAppVolume appVolume;
    SimHudView hud;
    SimAppStripView strip;
    SimClipboard clipboard;
    std::unique_ptr<ClipboardHistory> clipboardHistory;
    SimClipWheelView wheelView;
    SimSoundServer sound;
    SimRecordStore records;
    AudioDevices audio{sound, records, nullptr, ::getpid()};
    SimDesktopShell shell;
    SimShortcutsCatalog shortcuts{main};
    std::unique_ptr<DesktopEntries> entries;
    std::unique_ptr<XConnection> x;
    std::unique_ptr<X11Windows> windows;
    std::unique_ptr<X11FrontApplication> front;
    std::unique_ptr<X11Desktops> desktops;
    std::unique_ptr<LinuxApplications> applications;
    std::unique_ptr<ActionRunner> runner;
};

TEST_F(LinuxApplicationsTest, EntryStartsThroughGioAndASecondToggleHidesIt) {
    int windowChanges = 0;
    front->onWindowsChanged = [&] { ++windowChanges; };
    const std::string title = "Gamma; touch " + (scratch / "pwned").string();
    const auto url = "file://" + entry.string();
    fire(ActionConfig(ActionKind::openApp, false, {}, url));

    std::optional<Windows::Id> window;
    ASSERT_TRUE(waitWithEvents([&] { return (window = windowTitled(title)).has_value(); }))
        << "the entry's program shows its window, its argument whole";
    const auto pid = windows->ownerPid(*window);
    ASSERT_TRUE(pid);
    apps.adopt(static_cast<pid_t>(*pid));
    EXPECT_FALSE(fs::exists(scratch / "pwned")) << "Exec= ran without a shell";

    // The window manager lists a new window among its clients a moment after it stacks it.
    std::optional<RunningApp> app;
    EXPECT_TRUE(eventually([&] {
        app = applications->application(*pid);
        return app && app->bundlePath;
    }));
    ASSERT_TRUE(app && app->bundlePath);
    EXPECT_TRUE(waitWithEvents([&] { return windowChanges > 0; })) << "the new window is told of";
    EXPECT_EQ(*app->bundlePath, entry.string());
    EXPECT_EQ(app->localizedName, "Gamma Test");
    const auto installed = applications->installed();
    EXPECT_TRUE(std::any_of(installed.begin(), installed.end(),
                            [&](const Applications::Installed& i) { return i.path == entry.string(); }));

    ASSERT_TRUE(waitWithEvents([&] { return runner->history().current() == entry.string(); }))
        << "the started application comes to the front";
    fire(ActionConfig(ActionKind::openApp, false, {}, url));
    EXPECT_TRUE(waitWithEvents([&] { return windows->state(*window).hidden; })) << "in front with none before: hide";
    EXPECT_TRUE(zombieChildren().empty());
}

// A wrapper script's program has neither the entry's name, its class nor its Exec= program: the process the entry
// started tells whose it is, so a second tap hides the window instead of starting another copy.
TEST_F(LinuxApplicationsTest, WrapperScriptsWindowBelongsToTheEntryThatStartedIt) {
    const auto script = scratch / "start-wrapped.sh";
    std::ofstream(script) << "#!/bin/sh\nexec " << FERLUNE_TEST_WINDOW << " 'Wrapped Test'\n";
    fs::permissions(script, fs::perms::owner_all);
    const auto wrapped = scratch / "data/applications/ferlune-test-wrapped.desktop";
    std::ofstream(wrapped) << "[Desktop Entry]\nType=Application\nName=Wrapped\nExec=" << script.string() << "\n";
    // The other entry claims the test window's class.
    fs::remove(entry);
    entries->refresh();
    main.runPending();
    const auto url = "file://" + wrapped.string();
    fire(ActionConfig(ActionKind::openApp, false, {}, url));

    std::optional<Windows::Id> window;
    ASSERT_TRUE(waitWithEvents([&] { return (window = windowTitled("Wrapped Test")).has_value(); }));
    const auto pid = windows->ownerPid(*window);
    ASSERT_TRUE(pid);
    apps.adopt(static_cast<pid_t>(*pid));
    std::optional<RunningApp> app;
    EXPECT_TRUE(eventually([&] {
        app = applications->application(*pid);
        return app && app->bundlePath;
    }));
    ASSERT_TRUE(app && app->bundlePath);
    EXPECT_EQ(*app->bundlePath, wrapped.string());

    ASSERT_TRUE(waitWithEvents([&] { return runner->history().current() == wrapped.string(); }));
    fire(ActionConfig(ActionKind::openApp, false, {}, url));
    EXPECT_TRUE(waitWithEvents([&] { return windows->state(*window).hidden; }));
    int copies = 0;
    for (const auto id : windows->list()) {
        char* name = nullptr;
        if (XFetchName(x->display(), static_cast<Window>(id), &name) != 0 && name != nullptr) {
            copies += std::string(name) == "Wrapped Test" ? 1 : 0;
            XFree(name);
        }
    }
    EXPECT_EQ(copies, 1) << "no second copy started";
}

} // namespace
} // namespace ferlune
