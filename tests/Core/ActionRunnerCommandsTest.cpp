#include "ActionRunnerFixture.h"
#include "Platform/Keys/ModifierFlags.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using Command = DesktopShell::Command;
using Posted = SimKeyboard::Posted;

constexpr std::int64_t alphaPid = 10;
constexpr std::int64_t betaPid = 20;
constexpr std::int64_t gammaPid = 30;
const std::string alpha = "/apps/alpha.desktop";
const std::string beta = "/apps/beta.desktop";
const std::string gamma = "/apps/gamma.desktop";

RunningApp app(std::int64_t pid, const std::string& path) {
    return RunningApp{pid, path.substr(6, path.size() - 14), std::nullopt, path};
}

ActionConfig openApp(const std::string& target) {
    return ActionConfig::openApp(target);
}

ActionConfig favourites(const std::vector<std::string>& paths) {
    std::vector<std::string> urls;
    for (const auto& path : paths) {
        urls.push_back("file://" + path);
    }
    return ActionConfig::appSwitcher(urls);
}

class ActionRunnerCommandsTest : public ActionRunnerFixture {
protected:
    // Alpha, Beta and Gamma run, each with one window on desktop 0; Gamma's is on top.
    void runThree() {
        Windows::Id id = 1;
        for (const auto& [pid, path] : {std::pair{alphaPid, alpha}, {betaPid, beta}, {gammaPid, gamma}}) {
            applications.runningApps.push_back(app(pid, path));
            windows.add({.id = id++, .pid = pid, .frame = {100, 100, 600, 400}});
        }
    }
    void activate(std::int64_t pid, const std::string& path) { front.activate(app(pid, path)); }
};

TEST_F(ActionRunnerCommandsTest, CommandsReachTheirService) {
    struct Case {
        ActionConfig config;
        std::vector<MediaKey> media;
        std::vector<Command> shell;
        std::vector<Posted> keys;
        std::vector<std::string> shortcuts;
        int locks = 0;
    };
    const KeyCombo combo{12, ModifierFlags::control | ModifierFlags::command, "⌃⌘Q"};
    const Case cases[] = {
        {ActionConfig(ActionKind::mute), {MediaKey::mute}, {}, {}, {}},
        {ActionConfig(ActionKind::playPause), {MediaKey::play}, {}, {}, {}},
        {ActionConfig(ActionKind::missionControl), {}, {Command::overview}, {}, {}},
        {ActionConfig(ActionKind::appWindows), {}, {Command::applicationWindows}, {}, {}},
        {ActionConfig(ActionKind::launchpad), {}, {Command::launcher}, {}, {}},
        {ActionConfig(ActionKind::spotlight), {}, {Command::search}, {}, {}},
        {ActionConfig(ActionKind::screenshot), {}, {Command::screenshot}, {}, {}},
        {ActionConfig(ActionKind::lockScreen), {}, {}, {}, {}, 1},
        {ActionConfig::customKey(combo), {}, {}, {{12, combo.modifiers, true}, {12, combo.modifiers, false}}, {}},
        {ActionConfig(ActionKind::customKey), {}, {}, {}, {}},
        {ActionConfig::shortcut(std::string("Back up; now \"please\"")), {}, {}, {}, {"Back up; now \"please\""}},
        {ActionConfig::shortcut(std::string()), {}, {}, {}, {}},
        {ActionConfig(ActionKind::shortcut), {}, {}, {}, {}},
        {ActionConfig(ActionKind::volume), {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        media.presses.clear();
        shell.commands.clear();
        shell.locks = 0;
        keyboard.posted.clear();
        shortcuts.runs.clear();
        fire(c.config);
        const auto kind = rawValue(c.config.kind);
        EXPECT_EQ(media.presses, c.media) << kind;
        EXPECT_EQ(shell.commands, c.shell) << kind;
        EXPECT_EQ(keyboard.posted, c.keys) << kind;
        EXPECT_EQ(shortcuts.runs, c.shortcuts) << kind;
        EXPECT_EQ(shell.locks, c.locks) << kind;
        EXPECT_EQ(hud.frontCount, 0) << kind << " shows nothing";
    }
}

TEST_F(ActionRunnerCommandsTest, ShowDesktopToggles) {
    fire(ActionConfig(ActionKind::showDesktop));
    EXPECT_EQ(windows.showing, true);
    fire(ActionConfig(ActionKind::showDesktop));
    EXPECT_EQ(windows.showing, false);
    EXPECT_EQ(hud.frontCount, 0);
}

TEST_F(ActionRunnerCommandsTest, WhatTheDesktopCannotDoSaysSo) {
    struct Case {
        ActionKind kind;
        std::function<void(SimWindows&, SimDesktopShell&)> arrange;
        const char* symbol;
        const char* text;
    };
    const char* unavailable = "Not available on this desktop";
    const Case cases[] = {
        {ActionKind::showDesktop, [](auto& w, auto&) { w.showing.reset(); }, "menubar.dock.rectangle", unavailable},
        {ActionKind::appWindows, [](auto&, auto& s) { s.unavailable.insert(Command::applicationWindows); },
         "macwindow.on.rectangle", unavailable},
        {ActionKind::screenshot, [](auto&, auto& s) { s.unavailable.insert(Command::screenshot); }, "camera.viewfinder",
         unavailable},
        {ActionKind::missionControl, [](auto&, auto& s) { s.unavailable.insert(Command::overview); },
         "rectangle.3.group", unavailable},
        {ActionKind::lockScreen, [](auto&, auto& s) { s.canLock = false; }, "lock.fill", "Could not lock the screen"},
    };
    for (const Case& c : cases) {
        hud.text.clear();
        hud.symbol.reset();
        windows.showing = false;
        shell.unavailable.clear();
        shell.canLock = true;
        c.arrange(windows, shell);
        fire(ActionConfig(c.kind));
        EXPECT_EQ(hud.text, c.text) << rawValue(c.kind);
        EXPECT_EQ(hud.symbol, c.symbol) << rawValue(c.kind);
        EXPECT_TRUE(shell.commands.empty()) << rawValue(c.kind);
    }
    EXPECT_EQ(windows.showing, false) << "nothing asked of a window manager that does not show the desktop";
}

// A Wayland compositor that lets no one move windows: the window commands say so and ask nothing of the windows.
TEST_F(ActionRunnerCommandsTest, WindowCommandsWithoutAWindowManagerSayTheyAreNotAvailable) {
    auto bag = backends();
    bag.facilities.erase(DesktopFacility::windowManager);
    runner.reset();
    runner = std::make_unique<ActionRunner>(bag);
    const std::optional<bool> showingBefore = windows.showing;
    for (const ActionKind kind :
         {ActionKind::windowLeft, ActionKind::windowRight, ActionKind::windowFill, ActionKind::showDesktop}) {
        hud.text.clear();
        fire(ActionConfig(kind));
        EXPECT_EQ(hud.text, "Not available on this desktop") << rawValue(kind);
        EXPECT_EQ(hud.symbol, kind == ActionKind::showDesktop ? "menubar.dock.rectangle" : "macwindow")
            << rawValue(kind);
    }
    EXPECT_EQ(windows.showing, showingBefore);
    EXPECT_TRUE(windows.moveRequests.empty()) << "no window was asked to move";
}

TEST_F(ActionRunnerCommandsTest, WindowCommandsSpeakOnlyWhenNothingMoved) {
    fire(ActionConfig(ActionKind::windowLeft));
    EXPECT_EQ(hud.text, "No window to move");
    EXPECT_EQ(hud.symbol, "macwindow");

    front.app = app(alphaPid, alpha);
    windows.add({.id = 1, .pid = alphaPid, .frame = {0, 0, 800, 600}});
    windows.activeWindow = 1;
    windows.find(1)->state.fullScreen = true;
    fire(ActionConfig(ActionKind::windowFill));
    EXPECT_EQ(hud.text, "This window cannot be moved");
    EXPECT_EQ(hud.symbol, "macwindow.badge.plus");

    hud.text.clear();
    windows.find(1)->state.fullScreen = false;
    fire(ActionConfig(ActionKind::windowRight), app(alphaPid, alpha));
    EXPECT_EQ(windows.find(1)->frame, (Rect{720, 0, 720, 900}));
    EXPECT_EQ(hud.text, "") << "a move shows nothing";
}

// A move waits for the window manager's answer: it runs on the windows queue, and only its message comes back to
// the main queue, which stays free meanwhile.
TEST_F(ActionRunnerCommandsTest, WindowCommandsRunOffTheMainQueue) {
    ManualScheduler windowsQueue;
    const ActionRunner::Queues queues{.main = main, .audio = main, .windows = windowsQueue};
    ActionRunner offMain(backends({.queues = &queues}));
    windows.add(
        {.id = 1, .pid = alphaPid, .frame = {100, 100, 600, 400}, .answer = [](Rect, Rect before) { return before; }});
    offMain.fire(ActionConfig(ActionKind::windowFill), app(alphaPid, alpha));
    main.runPending();
    EXPECT_TRUE(windows.moveRequests.empty()) << "nothing asked of the window manager on the main queue";
    windowsQueue.runPending();
    EXPECT_EQ(windows.moveRequests.size(), 1u);
    EXPECT_EQ(hud.text, "") << "the message waits for the main queue";
    main.runPending();
    EXPECT_EQ(hud.text, "This window cannot be moved");
}

TEST_F(ActionRunnerCommandsTest, EachWindowCommandPutsTheWindowInItsPlace) {
    struct Case {
        ActionKind kind;
        Rect frame;
    };
    const Case cases[] = {
        {ActionKind::windowLeft, {0, 0, 720, 900}},
        {ActionKind::windowRight, {720, 0, 720, 900}},
        {ActionKind::windowFill, {0, 0, 1440, 900}},
    };
    windows.add({.id = 1, .pid = alphaPid, .frame = {100, 100, 600, 400}});
    for (const Case& c : cases) {
        windows.find(1)->frame = {100, 100, 600, 400};
        fire(ActionConfig(c.kind), app(alphaPid, alpha));
        EXPECT_EQ(windows.find(1)->frame, c.frame) << rawValue(c.kind);
    }
}

TEST_F(ActionRunnerCommandsTest, ToggleGoesBackToThePreviousApplicationAndForwardAgain) {
    runThree();
    activate(betaPid, beta);
    activate(alphaPid, alpha);
    fire(openApp("file://" + alpha));
    EXPECT_EQ(windows.activations, (std::vector<Windows::Id>{2})) << "Beta's window";
    activate(betaPid, beta);
    fire(openApp("file://" + alpha));
    EXPECT_EQ(windows.activations, (std::vector<Windows::Id>{2, 1})) << "Alpha's window";
    EXPECT_TRUE(applications.launched.empty());
}

TEST_F(ActionRunnerCommandsTest, ToggleWithNothingBeforeHidesEveryWindowOfTheApplication) {
    runThree();
    windows.add({.id = 7, .pid = alphaPid, .frame = {0, 0, 300, 300}});
    front.app = app(alphaPid, alpha);
    makeRunner();
    fire(openApp("file:///apps/../apps/alpha.desktop"));
    EXPECT_EQ(windows.iconified, (std::vector<Windows::Id>{1, 7}));
    EXPECT_TRUE(windows.activations.empty());
}

TEST_F(ActionRunnerCommandsTest, HiddenApplicationWithNothingElseInFrontComesBackWhole) {
    runThree();
    windows.add({.id = 7, .pid = alphaPid, .frame = {0, 0, 300, 300}});
    windows.add({.id = 8, .pid = alphaPid, .frame = {0, 0, 300, 300}, .desktop = 1});
    front.app = app(alphaPid, alpha);
    makeRunner();
    fire(openApp("file://" + alpha));
    ASSERT_EQ(windows.iconified, (std::vector<Windows::Id>{1, 7, 8}));
    // No other window took the front: the desktop is empty, and the history still names Alpha.
    fire(openApp("file://" + alpha));
    EXPECT_EQ(windows.activations, (std::vector<Windows::Id>{1, 7})) << "both windows of the current desktop";
    EXPECT_FALSE(windows.find(1)->state.hidden);
    EXPECT_FALSE(windows.find(7)->state.hidden);
    EXPECT_TRUE(windows.find(8)->state.hidden) << "another desktop's window stays";
}

TEST_F(ActionRunnerCommandsTest, ApplicationThatDoesNotRunIsStarted) {
    fire(openApp("file://" + gamma));
    EXPECT_EQ(applications.launched, (std::vector<std::string>{gamma}));
}

TEST_F(ActionRunnerCommandsTest, OpenApplicationThatDoesNothingSaysWhy) {
    // An entry whose Exec= program is missing.
    applications.launchWorks = false;
    fire(openApp("file://" + gamma));
    EXPECT_EQ(hud.text, "Could not start the application");
    EXPECT_EQ(hud.symbol, "app.dashed");

    // The window manager takes the hide request and leaves the window shown (i3); said once the check is due.
    hud.text.clear();
    runThree();
    windows.ignoresIconify = true;
    front.app = app(alphaPid, alpha);
    makeRunner();
    fire(openApp("file://" + alpha));
    EXPECT_EQ(windows.iconified, (std::vector<Windows::Id>{1}));
    EXPECT_EQ(hud.text, "");
    main.advance(ActionRunner::hideCheckDelay);
    EXPECT_EQ(hud.text, "This desktop does not hide windows");

    // Where the manager hides it, nothing is said.
    hud.text.clear();
    windows.ignoresIconify = false;
    windows.find(1)->state.hidden = false;
    makeRunner();
    fire(openApp("file://" + alpha));
    main.advance(ActionRunner::hideCheckDelay);
    EXPECT_TRUE(windows.find(1)->state.hidden);
    EXPECT_EQ(hud.text, "");
}

TEST_F(ActionRunnerCommandsTest, AddressesAndDocumentsGoToTheirDefaultHandler) {
    runThree();
    activate(alphaPid, alpha);
    for (const std::string target : {"https://example.org/a?b=c", "file:///home/me/notes.txt", "mailto:a@b.org"}) {
        fire(openApp(target));
    }
    fire(openApp(""));
    EXPECT_EQ(applications.opened,
              (std::vector<std::string>{"https://example.org/a?b=c", "file:///home/me/notes.txt", "mailto:a@b.org"}));
    EXPECT_TRUE(windows.activations.empty());
    EXPECT_TRUE(applications.launched.empty());
}

TEST_F(ActionRunnerCommandsTest, HistoryIgnoresTheProgramsOwnWindowsButCountsWindowsWithoutAnEntry) {
    activate(alphaPid, alpha);
    activate(betaPid, beta);
    front.activate(RunningApp{ownPid, std::nullopt, "Ferlune", "/usr/share/applications/ferlune.desktop"});
    EXPECT_EQ(runner->history().current(), AppHistory::App{.path = beta});
    EXPECT_EQ(runner->history().previous(), AppHistory::App{.path = alpha});
    front.activate(RunningApp{55, std::nullopt, "xterm", std::nullopt});
    EXPECT_EQ(runner->history().current(), AppHistory::App{.pid = 55});
    EXPECT_EQ(runner->history().previous(), AppHistory::App{.path = beta});
}

// Alpha in front, then a window without a desktop entry (xmessage, a client over ssh), then Alpha's command: it
// brings Alpha forward rather than "going back" past the window the user was in; the next tap goes back to that
// window, across desktops, and once it is gone, Alpha steps aside.
TEST_F(ActionRunnerCommandsTest, WindowWithoutAnEntryInFrontBetweenTwoTapsIsWhereTheWayBackLeads) {
    constexpr std::int64_t noEntryPid = 55;
    runThree();
    windows.add({.id = 9, .pid = noEntryPid, .frame = {50, 50, 400, 300}, .desktop = 1});
    activate(betaPid, beta);
    activate(alphaPid, alpha);
    front.activate(RunningApp{noEntryPid, std::nullopt, "Xmessage", std::nullopt});
    fire(openApp("file://" + alpha));
    EXPECT_EQ(windows.activations, (std::vector<Windows::Id>{1})) << "Alpha comes forward, not Beta";

    activate(alphaPid, alpha);
    fire(openApp("file://" + alpha));
    EXPECT_EQ(desktops.switches, (std::vector<int>{1})) << "the window without an entry lives on desktop 1";
    main.advance(SpaceSwitcher::waitPerStep + SpaceSwitcher::settleWait);
    EXPECT_EQ(windows.activations, (std::vector<Windows::Id>{1, 9}));
    EXPECT_TRUE(applications.launched.empty());

    activate(alphaPid, alpha);
    std::erase_if(windows.windows, [](const SimWindows::Window& w) { return w.id == 9; });
    fire(openApp("file://" + alpha));
    EXPECT_EQ(windows.iconified, (std::vector<Windows::Id>{1})) << "nothing to go back to: Alpha is hidden";
    EXPECT_TRUE(applications.launched.empty());
}

TEST_F(ActionRunnerCommandsTest, FavouritesStepFromTheFrontApplicationAndStopAtTheEnds) {
    runThree();
    activate(betaPid, beta);
    const auto list = favourites({alpha, beta, gamma});
    runner->step(list, 1, false, std::nullopt);
    main.runPending();
    EXPECT_EQ(strip.label, "gamma");
    runner->step(list, 1, false, std::nullopt);
    main.runPending();
    EXPECT_EQ(strip.label, "gamma") << "held at the end";
    runner->edgeCancelled();

    runner->step(list, -1, false, std::nullopt);
    main.runPending();
    EXPECT_EQ(strip.label, "alpha");
    runner->step(list, -1, false, std::nullopt);
    main.runPending();
    EXPECT_EQ(strip.label, "alpha");
    runner->edgeCancelled();

    activate(55, "/apps/other.desktop");
    runner->step(list, -1, false, std::nullopt);
    main.runPending();
    EXPECT_EQ(strip.label, "gamma") << "from outside the list, down selects the last";
    main.runPending();
    EXPECT_TRUE(windows.activations.empty());
    EXPECT_TRUE(applications.launched.empty());
}

TEST_F(ActionRunnerCommandsTest, SlideEndBringsTheSelectionForwardAcrossDesktops) {
    runThree();
    windows.find(1)->desktop = 2;
    activate(betaPid, beta);
    runner->step(favourites({alpha, beta}), -1, false, std::nullopt);
    runner->edgeFinished();
    EXPECT_EQ(desktops.switches, (std::vector<int>{2}));
    main.advance(0.58);
    EXPECT_TRUE(windows.activations.empty()) << "activation waits for the desktop switch";
    main.advance(0.02);
    EXPECT_EQ(windows.activations, (std::vector<Windows::Id>{1}));
    main.advance(AppStripHUD::quickHideDelay);
    EXPECT_FALSE(strip.visible);
}

TEST_F(ActionRunnerCommandsTest, SlideEndOnTheCurrentDesktopActivatesAtOnceAndCancelTakesNothing) {
    runThree();
    activate(betaPid, beta);
    runner->step(favourites({alpha, beta, gamma}), 1, false, std::nullopt);
    runner->edgeCancelled();
    runner->edgeFinished();
    EXPECT_TRUE(windows.activations.empty());

    runner->step(favourites({alpha, beta, gamma}), 1, false, std::nullopt);
    runner->edgeFinished();
    EXPECT_EQ(windows.activations, (std::vector<Windows::Id>{3}));
    EXPECT_TRUE(desktops.switches.empty());
}

TEST_F(ActionRunnerCommandsTest, FavouritesWithoutUsableTargetsShowNothing) {
    runner->step(ActionConfig(ActionKind::appSwitcher), 1, false, std::nullopt);
    runner->step(ActionConfig::appSwitcher(std::vector<std::string>{"https://example.org", "not a url"}), 1, false,
                 std::nullopt);
    EXPECT_FALSE(strip.visible);
    runner->edgeFinished();
    EXPECT_TRUE(applications.launched.empty());
}

} // namespace
} // namespace ferlune
