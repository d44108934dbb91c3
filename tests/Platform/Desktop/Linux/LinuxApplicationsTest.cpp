// gtest and Qt first: Xlib's None, Bool and Status macros break their headers.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Support/TestCoreApplication.h"

#include "Platform/Desktop/Linux/DesktopEntryIndex.h"
#include "RealDesktopRunner.h"
#include "Support/RequireService.h"
#include "TestApplications.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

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
        desktop = std::make_unique<RealDesktopRunner>(DesktopEntryIndex::searchFolders());
        ASSERT_TRUE(desktop->ready());
        windows = desktop->windows.get();
        applications = desktop->applications.get();
        front = desktop->front.get();
        entries = desktop->entries.get();
        x = desktop->x.get();
    }

    bool waitWithEvents(const std::function<bool()>& done) { return desktop->waitWithEvents(done); }

    std::optional<Windows::Id> windowTitled(const std::string& title) { return desktop->titled(title); }

    void fire(const ActionConfig& config) {
        desktop->runner->fire(config, std::nullopt);
        desktop->main.runPending();
    }

    fs::path scratch = fs::path(::testing::TempDir()) / "ferlune-LinuxApplicationsTest";
    fs::path entry;
    TestApplications apps;
    std::unique_ptr<RealDesktopRunner> desktop;
    X11Windows* windows = nullptr;
    LinuxApplications* applications = nullptr;
    X11FrontApplication* front = nullptr;
    DesktopEntries* entries = nullptr;
    XConnection* x = nullptr;
};

TEST_F(LinuxApplicationsTest, EntryStartsThroughGioAndASecondToggleHidesIt) {
    int windowChanges = 0;
    front->onWindowsChanged = [&] { ++windowChanges; };
    const std::string title = "Gamma; touch " + (scratch / "pwned").string();
    const auto url = "file://" + entry.string();
    fire(ActionConfig::openApp(url));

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

    ASSERT_TRUE(waitWithEvents([&] {
        return desktop->runner->history().current() == AppHistory::App{.path = entry.string()};
    })) << "the started application comes to the front";
    fire(ActionConfig::openApp(url));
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
    desktop->main.runPending();
    const auto url = "file://" + wrapped.string();
    fire(ActionConfig::openApp(url));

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

    ASSERT_TRUE(waitWithEvents(
        [&] { return desktop->runner->history().current() == AppHistory::App{.path = wrapped.string()}; }));
    fire(ActionConfig::openApp(url));
    EXPECT_TRUE(waitWithEvents([&] { return windows->state(*window).hidden; }));
    EXPECT_EQ(desktop->copiesOf("Wrapped Test"), 1) << "no second copy started";
}

// Two entries that start the same program, xterm, each giving its window a class of its own: each entry's command
// finds its own window only, as the window manager shows (the active window, WM_STATE).
TEST_F(LinuxApplicationsTest, TwoEntriesOfOneProgramEachFindOnlyTheirOwnWindow) {
    FERLUNE_REQUIRE_SERVICE(fs::exists("/usr/bin/xterm"), "xterm");
    std::map<std::string, std::string> entryOf;
    for (const std::string name : {"One", "Two"}) {
        const auto path = scratch / ("data/applications/ferlune-test-xterm-" + name + ".desktop");
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=Xterm " << name
                            << "\nExec=xterm -class FerluneXterm" << name << " -T \"Xterm " << name
                            << "\"\nStartupWMClass=FerluneXterm" << name << "\n";
        entryOf[name] = path.string();
    }
    entries->refresh();
    desktop->main.runPending();

    // Each started through its entry, and closed with the test.
    std::map<std::string, Window> window;
    struct Closer {
        Display* display;
        std::map<std::string, Window>& windows;
        ~Closer() {
            for (const auto& [name, id] : windows) {
                XKillClient(display, id);
            }
            XSync(display, False);
        }
    } closer{x->display(), window};
    for (const std::string name : {"One", "Two"}) {
        desktop->openApp(entryOf[name]);
        ASSERT_TRUE(waitWithEvents([&] {
            if (const auto found = desktop->titled("Xterm " + name)) {
                window[name] = *found;
            }
            return window.contains(name) && desktop->activeWindow() == window[name] &&
                   desktop->runner->history().current() == AppHistory::App{.path = entryOf[name]};
        })) << "Xterm "
            << name << " starts and comes to the front";
    }

    // Two is in front, One before it: One's command brings One, then goes back to Two.
    desktop->openApp(entryOf["One"]);
    EXPECT_TRUE(waitWithEvents([&] { return desktop->activeWindow() == window["One"]; }));
    EXPECT_TRUE(waitWithEvents(
        [&] { return desktop->runner->history().current() == AppHistory::App{.path = entryOf["One"]}; }));
    desktop->openApp(entryOf["One"]);
    EXPECT_TRUE(waitWithEvents([&] { return desktop->activeWindow() == window["Two"]; }));
    EXPECT_TRUE(waitWithEvents(
        [&] { return desktop->runner->history().current() == AppHistory::App{.path = entryOf["Two"]}; }));

    // With nothing before it, Two hides, and One stays.
    desktop->makeRunner();
    desktop->openApp(entryOf["Two"]);
    EXPECT_TRUE(waitWithEvents([&] { return desktop->iconic(window["Two"]); }));
    EXPECT_FALSE(desktop->iconic(window["One"]));
    EXPECT_EQ(desktop->copiesOf("Xterm One"), 1);
    EXPECT_EQ(desktop->copiesOf("Xterm Two"), 1);
}

// A user's own entry for xterm beside a system entry that claims xterm's class: the window of the process the user's
// entry started is the user's entry's, so its second tap hides it instead of starting one more xterm.
TEST_F(LinuxApplicationsTest, UsersOwnEntryFindsTheWindowItStartedDespiteTheSystemEntrysClass) {
    FERLUNE_REQUIRE_SERVICE(fs::exists("/usr/bin/xterm"), "xterm");
    const auto system = scratch / "system/applications/ferlune-test-system-xterm.desktop";
    fs::create_directories(system.parent_path());
    std::ofstream(system) << "[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\nStartupWMClass=XTerm\n";
    const auto mine = scratch / "data/applications/ferlune-test-myxterm.desktop";
    std::ofstream(mine) << "[Desktop Entry]\nType=Application\nName=My Xterm\nExec=xterm -T FerluneMyXterm\n";
    desktop.reset();
    auto folders = DesktopEntryIndex::searchFolders();
    folders.insert(folders.begin() + 1, scratch / "system/applications");
    desktop = std::make_unique<RealDesktopRunner>(folders);
    ASSERT_TRUE(desktop->ready());
    windows = desktop->windows.get();

    desktop->openApp(mine.string());
    std::optional<Windows::Id> window;
    ASSERT_TRUE(waitWithEvents([&] { return (window = windowTitled("FerluneMyXterm")).has_value(); }));
    struct Closer {
        Display* display;
        Window window;
        ~Closer() {
            XKillClient(display, window);
            XSync(display, False);
        }
    } closer{desktop->x->display(), static_cast<Window>(*window)};
    EXPECT_TRUE(waitWithEvents([&] {
        return desktop->runner->history().current() == AppHistory::App{.path = mine.string()};
    })) << "the user's entry is in front, not the system's";

    desktop->openApp(mine.string());
    EXPECT_TRUE(waitWithEvents([&] { return desktop->iconic(*window); })) << "in front with none before: hide";
    EXPECT_EQ(desktop->copiesOf("FerluneMyXterm"), 1) << "no second xterm started";
}

} // namespace
} // namespace ferlune
