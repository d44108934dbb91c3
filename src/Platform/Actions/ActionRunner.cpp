/*
 * Carries out configured actions. step() takes slide steps: level kinds go to their level
 * controls, and other kinds post keys, switch desktops, or drive the app switcher or clipboard.
 * fire() runs single actions such as media keys, shell commands, window placement and toggling an
 * application. Work that waits on the desktop is posted to the main, windows or audio queues tied
 * to lifetime_. edgeFinished and edgeCancelled close the clipboard and switcher sessions that a
 * slide opened.
 */
#include "ActionRunner.h"

#include "Platform/Actions/ShortcutsCatalog.h"
#include "Platform/Audio/MediaKey.h"
#include "Platform/Desktop/Applications.h"
#include "Platform/Desktop/DesktopAbilities.h"
#include "Platform/Desktop/DesktopShell.h"
#include "Platform/Desktop/Desktops.h"
#include "Platform/Desktop/Windows.h"
#include "Platform/Keys/KeyLayout.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Keys/VirtualKeyCodes.h"
#include "Platform/Media/NowPlaying.h"

#include "GestureCore/AppToggle.h"

#include <QUrl>

#include <algorithm>
#include <map>

namespace ferlune {

namespace {

constexpr const char* notAvailable = "Not available on this desktop";

} // namespace

// Members are built in declaration order. hud_, wheel_ and keys_ are passed into later members, so
// they must be declared before levels_, clip_ and sound_. mover_ is shared so that a queued window
// move can hold its own reference to it.
ActionRunner::ActionRunner(Backends backends)
    : backends_(backends), keys_(backends.input.keyboard, backends.sound.media),
      hud_(backends.overlays.hud, backends.queues.main), levels_(hud_, backends.queues.main),
      strip_(backends.overlays.strip, backends.queues.audio, backends.queues.main),
      wheel_(backends.overlays.wheel, backends.queues.main), clip_({.history = backends.clipboard,
                                                                    .wheel = wheel_,
                                                                    .hud = hud_,
                                                                    .keys = keys_,
                                                                    .front = backends.desktop.front,
                                                                    .main = backends.queues.main}),
      history_(backends.desktop.front, backends.desktop.applications, backends.ownPid),
      sound_(backends.sound.audio, backends.queues.audio, backends.queues.main, hud_,
             {.onMicChange = onMicChange, .onTalkChange = onTalkChange}),
      mover_(std::make_shared<WindowMover>(backends.desktop.moving, backends.ownPid)),
      spaces_(backends.desktop.windows, backends.desktop.desktops) {}

ActionRunner::~ActionRunner() {
    // Cancels any delayed now-playing work, so it cannot start once the runner is being destroyed.
    nowPlayingWork_.cancel();
}

void ActionRunner::step(const ActionConfig& config, int direction, bool fine, const std::optional<RunningApp>& app) {
    // A positive direction is a step up; zero or a negative value counts as down.
    const bool up = direction > 0;
    // Level steps return before the seal below, so consecutive level steps may still batch
    // together.
    if (isLevel(config.kind)) {
        stepLevel(config.kind, {up, fine, app});
        return;
    }
    // Later level steps must not join a batch queued before this step's work.
    levels_.seal();
    switch (config.kind) {
    case ActionKind::tracks:
        keys_.postMediaKey(up ? MediaKey::next : MediaKey::previous);
        // With showNowPlaying, the track change is followed after nowPlayingDelay by the
        // now-playing view, which falls back to the plain notice when no info comes.
        if (showNowPlaying) {
            nowPlaying(up ? "forward.fill" : "backward.fill", up ? "Next track" : "Previous track");
        } else {
            other(up ? "forward.fill" : "backward.fill", up ? "Next track" : "Previous track");
        }
        return;
    case ActionKind::tabs:
        // Ctrl+Tab goes to the next tab and Ctrl+Shift+Tab to the previous one.
        keys_.postKey(VirtualKeyCodes::tabKey,
                      up ? ModifierFlags::control : ModifierFlags::control | ModifierFlags::shift);
        other(up ? "arrow.right.square" : "arrow.left.square", up ? "Next tab" : "Previous tab");
        return;
    case ActionKind::videoScrub:
        keys_.postKey(up ? VirtualKeyCodes::rightArrowKey : VirtualKeyCodes::leftArrowKey, 0);
        other(up ? "goforward" : "gobackward", up ? "Forward" : "Back");
        return;
    case ActionKind::zoom:
        stepZoom(up);
        other(up ? "plus.magnifyingglass" : "minus.magnifyingglass", up ? "Zoom in" : "Zoom out");
        return;
    case ActionKind::spaces:
        backends_.desktop.desktops.step(up);
        return;
    case ActionKind::appSwitcher:
        stepSwitcher(config, up);
        return;
    case ActionKind::clipboard:
        clip_.step(up);
        return;
    // Levels, above; and kinds that are not slides.
    case ActionKind::volume:
    case ActionKind::brightness:
    case ActionKind::keyboardLight:
    case ActionKind::appVolume:
    case ActionKind::none:
    case ActionKind::asUsual:
    case ActionKind::mute:
    case ActionKind::playPause:
    case ActionKind::micMute:
    case ActionKind::nextOutput:
    case ActionKind::missionControl:
    case ActionKind::appWindows:
    case ActionKind::showDesktop:
    case ActionKind::screenshot:
    case ActionKind::lockScreen:
    case ActionKind::launchpad:
    case ActionKind::shortcut:
    case ActionKind::openApp:
    case ActionKind::customKey:
    case ActionKind::windowLeft:
    case ActionKind::windowRight:
    case ActionKind::windowFill:
    case ActionKind::pushToTalk:
    case ActionKind::spotlight:
        return;
    }
}

void ActionRunner::stepLevel(ActionKind kind, LevelStep step) {
    // Every level goes the same way: its control takes the step on its own queue. The map is not changed after
    // the runner is made, so any thread may read it.
    if (LevelControl* control = backends_.sound.levels.find(kind)) {
        // A level kind with no control in the map is ignored without notice.
        levels_.step(*control, std::move(step));
    }
}

void ActionRunner::stepZoom(bool up) {
    // Browsers and editors zoom with Ctrl and the key that types "+" or "-"; on layouts where "+" needs Shift,
    // the "=" key on the same key cap does it.
    std::optional<std::uint16_t> key;
    if (up) {
        key = KeyLayout::keyCode("+", backends_.input.layout);
        if (!key) {
            key = KeyLayout::keyCode("=", backends_.input.layout);
        }
    } else {
        key = KeyLayout::keyCode("-", backends_.input.layout);
    }
    // When the layout has no key for the character, fixed fallback key codes keep the step posting
    // Control plus a key.
    keys_.postKey(key.value_or(up ? zoomInFallbackKey : zoomOutFallbackKey), ModifierFlags::control);
}

// Plain notice for actions without a richer view. showOtherHUD switches all of them off, and
// showing goes through the main queue rather than happening in the caller.
void ActionRunner::other(const std::string& symbol, const std::string& text) {
    if (!showOtherHUD) {
        return;
    }
    backends_.queues.main.post(lifetime_, [this, symbol, text] { hud_.show(symbol, text, std::nullopt); });
}

// Each call cancels the pending lookup and raises nowPlayingRequest_, and an answer is shown only
// when no newer call came since. Example: three quick calls leave only request 3's delayed work,
// and a late answer carrying request 2 would fail the check and be dropped.
void ActionRunner::nowPlaying(const std::string& fallbackSymbol, const std::optional<std::string>& fallbackText) {
    nowPlayingWork_.cancel();
    const int request = ++nowPlayingRequest_;
    nowPlayingWork_ =
        backends_.queues.main.postAfter(nowPlayingDelay, lifetime_, [this, request, fallbackSymbol, fallbackText] {
            // The answer may arrive after the runner has moved on, so it carries a lifetime token
            // and its request number and checks both before touching members.
            auto answer = [this, lifetime = lifetime_.token(), request, fallbackSymbol,
                           fallbackText](std::optional<NowPlaying::Info> info) {
                if (!lifetime.alive() || nowPlayingRequest_ != request) {
                    return;
                }
                if (info) {
                    std::string text = info->title;
                    if (!info->artist.empty()) {
                        text += "\n" + info->artist;
                    }
                    // The symbol stands in when there is no artwork or the view cannot decode it.
                    HudImage image{info->playing ? "play.fill" : "pause.fill", {}};
                    if (info->artwork) {
                        image.artwork = std::move(*info->artwork);
                    }
                    hud_.show(image, text, std::nullopt);
                } else if (fallbackText) {
                    other(fallbackSymbol, *fallbackText);
                }
            };
            if (NowPlaying* source = backends_.sound.nowPlaying) {
                source->fetch(answer);
            } else {
                // Without a now-playing source the answer runs at once with no info.
                answer(std::nullopt);
            }
        });
}

void ActionRunner::fire(const ActionConfig& config, const std::optional<RunningApp>& app) {
    // The mute key, for one, must not be overtaken by level steps that come after it.
    levels_.seal();
    // A kind that needs the window manager, on a desktop without one, shows a notice instead of
    // running; showDesktop gets its own symbol.
    if (needs(config.kind, DesktopFacility::windowManager) &&
        !backends_.facilities.contains(DesktopFacility::windowManager)) {
        hud_.show(config.kind == ActionKind::showDesktop ? "menubar.dock.rectangle" : "macwindow", notAvailable,
                  std::nullopt);
        return;
    }
    switch (config.kind) {
    case ActionKind::mute:
        keys_.postMediaKey(MediaKey::mute);
        return;
    case ActionKind::playPause:
        keys_.postMediaKey(MediaKey::play);
        if (showNowPlaying) {
            nowPlaying("playpause.fill", std::nullopt);
        }
        return;
    case ActionKind::missionControl:
        runShell(config.kind, "rectangle.3.group");
        return;
    case ActionKind::appWindows:
        runShell(config.kind, "macwindow.on.rectangle");
        return;
    case ActionKind::launchpad:
        runShell(config.kind, "square.grid.3x3.fill");
        return;
    case ActionKind::spotlight:
        runShell(config.kind, "magnifyingglass");
        return;
    case ActionKind::screenshot:
        runShell(config.kind, "camera.viewfinder");
        return;
    case ActionKind::showDesktop:
        // showingDesktop gives none when the state cannot be known, and then the notice is shown
        // instead of toggling.
        if (const auto showing = backends_.desktop.windows.showingDesktop()) {
            backends_.desktop.windows.setShowingDesktop(!*showing);
        } else {
            hud_.show("menubar.dock.rectangle", notAvailable, std::nullopt);
        }
        return;
    case ActionKind::lockScreen:
        lockScreen();
        return;
    case ActionKind::shortcut:
        // An absent or empty shortcut name runs nothing and shows nothing.
        if (config.shortcutName && !config.shortcutName->empty()) {
            backends_.desktop.shortcuts.run(*config.shortcutName);
        }
        return;
    case ActionKind::openApp:
        // A target that is not a valid URL in strict mode is ignored; a valid one is toggled later
        // on the main queue.
        if (config.target && QUrl(QString::fromStdString(*config.target), QUrl::StrictMode).isValid()) {
            backends_.queues.main.post(lifetime_, [this, url = *config.target] { toggleApp(url); });
        }
        return;
    case ActionKind::customKey:
        if (config.key) {
            keys_.postKey(config.key->keyCode, config.key->modifiers);
        }
        return;
    case ActionKind::windowLeft:
        moveWindow(WindowLayout::Placement::leftHalf, app);
        return;
    case ActionKind::windowRight:
        moveWindow(WindowLayout::Placement::rightHalf, app);
        return;
    case ActionKind::windowFill:
        moveWindow(WindowLayout::Placement::fill, app);
        return;
    case ActionKind::micMute:
    case ActionKind::pushToTalk:
        // A double tap on a push-to-talk corner toggles like the microphone command.
        sound_.toggleMic();
        return;
    case ActionKind::nextOutput:
        sound_.nextOutput();
        return;
    // Nothing to run, or slides.
    case ActionKind::none:
    case ActionKind::asUsual:
    case ActionKind::volume:
    case ActionKind::brightness:
    case ActionKind::keyboardLight:
    case ActionKind::tracks:
    case ActionKind::tabs:
    case ActionKind::videoScrub:
    case ActionKind::zoom:
    case ActionKind::spaces:
    case ActionKind::appVolume:
    case ActionKind::appSwitcher:
    case ActionKind::clipboard:
        return;
    }
}

// A kind with no shell command on this desktop, and a command the shell fails to run, both end in
// the not-available notice.
void ActionRunner::runShell(ActionKind kind, const std::string& symbol) {
    const auto command = DesktopAbilities::shellCommand(kind);
    if (!command || !backends_.desktop.shell.run(*command)) {
        hud_.show(symbol, notAvailable, std::nullopt);
    }
}

void ActionRunner::lockScreen() {
    // The shell locks on a thread of its own and answers from there.
    Executor& main = backends_.queues.main;
    // A successful lock shows nothing. A failure is posted to main with the token taken when the
    // lock was requested.
    backends_.desktop.shell.lockScreen([this, lifetime = lifetime_.token(), &main](bool locked) {
        if (locked) {
            return;
        }
        main.post(lifetime, [this] { hud_.show("lock.fill", "Could not lock the screen", std::nullopt); });
    });
}

void ActionRunner::moveWindow(WindowLayout::Placement placement, const std::optional<RunningApp>& app) {
    // The move waits for the window manager on the windows queue; only what it has to say comes back here.
    Executor& main = backends_.queues.main;
    // mover_ is copied into the work, keeping the mover alive while it runs. app and placement are
    // copied too, and the result comes back through main with the lifetime token.
    backends_.queues.windows.async([this, mover = mover_, placement, app, lifetime = lifetime_.token(), &main] {
        const auto result = mover->apply(placement, app);
        main.post(lifetime, [this, result] { moved(result); });
    });
}

// Only failures are shown; moved, restored and unchanged stay silent.
void ActionRunner::moved(WindowMover::Result result) {
    switch (result) {
    case WindowMover::Result::noWindow:
        hud_.show("macwindow", "No window to move", std::nullopt);
        return;
    case WindowMover::Result::cannotMove:
        hud_.show("macwindow.badge.plus", "This window cannot be moved", std::nullopt);
        return;
    case WindowMover::Result::moved:
    case WindowMover::Result::restored:
    case WindowMover::Result::unchanged:
        return;
    }
}

void ActionRunner::toggleApp(const std::string& target) {
    const QUrl url(QString::fromStdString(target), QUrl::StrictMode);
    // path stays empty for anything but a local file, and it is used only after the local-file
    // check below.
    const std::string path = url.isLocalFile() ? url.toLocalFile().toStdString() : std::string();
    // Web addresses and documents go to their default handler; only desktop entries are applications.
    if (!url.isLocalFile() || !path.ends_with(".desktop")) {
        backends_.desktop.applications.open(target);
        return;
    }
    // wanted, isShown and every later step use the resolved path, so history entries and windows
    // are compared in one form.
    const std::string resolved = AppHistory::resolvedPath(path);
    const AppHistory::App wanted{.path = resolved};
    std::optional<std::string> front;
    std::optional<std::string> previous;
    // An application whose windows are all hidden is not in front, even when no other one took its place (a
    // desktop without windows has no application in front to follow).
    if (const auto& current = history_.current(); current && (*current != wanted || isShown(resolved))) {
        front = current->name();
    }
    if (history_.previous()) {
        previous = history_.previous()->name();
    }
    const auto decision = AppToggle::decide(resolved, front, previous);
    switch (decision.kind) {
    case AppToggle::Decision::Kind::bringForward:
        bringForward(resolved);
        return;
    case AppToggle::Decision::Kind::hide:
        hide(resolved);
        return;
    case AppToggle::Decision::Kind::goBack:
        // goBack dereferences history_.previous(), so this branch relies on decide choosing goBack
        // only when a previous name was passed.
        goBack(*history_.previous(), resolved);
        return;
    }
}

void ActionRunner::goBack(const AppHistory::App& app, const std::string& from) {
    if (app.path) {
        bringForward(*app.path);
        return;
    }
    // An application without a desktop entry is known by its process alone and cannot be started again: once its
    // windows are gone there is nothing to go back to, and the application in front steps aside.
    if (!spaces_.windowToActivate(app.pid)) {
        hide(from);
        return;
    }
    const auto activate = [this, pid = app.pid] {
        // The window is looked up again when activate runs, because after a desktop switch the
        // earlier one may be gone.
        if (const auto window = spaces_.windowToActivate(pid)) {
            backends_.desktop.windows.activate(*window);
        }
    };
    // Zero moves means a window is reachable from this desktop, so it is activated at once.
    // Otherwise activation waits for the time spaces_.move returns for the switch.
    const int moves = spaces_.movesToReach(app.pid);
    if (moves == 0) {
        activate();
        return;
    }
    backends_.queues.main.postAfter(spaces_.move(moves), lifetime_, activate);
}

std::set<Windows::Id> ActionRunner::windowsOf(const std::string& path) {
    std::set<Windows::Id> mine;
    // Entries resolved once each: most windows share a few.
    std::map<std::string, bool, std::less<>> isPath;
    for (const Windows::Id window : backends_.desktop.windows.list()) {
        const auto app = backends_.desktop.applications.ofWindow(window);
        // A window whose application has no bundle path cannot match and is skipped.
        if (!app || !app->bundlePath) {
            continue;
        }
        auto found = isPath.find(*app->bundlePath);
        if (found == isPath.end()) {
            // Each distinct bundle path is resolved once and its answer cached. Example: ten
            // windows of two applications cost two resolutions.
            found = isPath.emplace(*app->bundlePath, AppHistory::resolvedPath(*app->bundlePath) == path).first;
        }
        if (found->second) {
            mine.insert(window);
        }
    }
    return mine;
}

void ActionRunner::bringForward(const std::string& path) {
    // No window at all launches the application. Otherwise the runner first switches to the
    // desktop that holds one, and open() runs after the switch's wait, taking a fresh set of
    // windows.
    const auto mine = windowsOf(path);
    if (mine.empty()) {
        launch(path);
        return;
    }
    const int moves = spaces_.movesToReach([&mine](Windows::Id window) { return mine.contains(window); });
    if (moves == 0) {
        open(path);
        return;
    }
    const double wait = spaces_.move(moves);
    backends_.queues.main.postAfter(wait, lifetime_, [this, path] { open(path); });
}

void ActionRunner::open(const std::string& path) {
    const auto mine = windowsOf(path);
    if (const auto window = spaces_.windowToActivate([&mine](Windows::Id w) { return mine.contains(w); })) {
        // A hidden application comes back whole: its other hidden windows on that desktop first, then the one
        // that ends in front.
        Windows& windows = backends_.desktop.windows;
        const auto desktop = windows.desktop(*window);
        for (const Windows::Id other : windows.list()) {
            if (other != *window && mine.contains(other) && windows.isNormal(other) && windows.state(other).hidden &&
                windows.desktop(other) == desktop) {
                windows.activate(other);
            }
        }
        windows.activate(*window);
        return;
    }
    // When no window can be activated, for example because all closed since bringForward looked,
    // the application is launched.
    launch(path);
}

// Shown means normal and not hidden; the result keeps the order of windows.list(). isShown and
// hide both rely on it.
std::vector<Windows::Id> ActionRunner::shownWindowsOf(const std::string& path) {
    const auto mine = windowsOf(path);
    std::vector<Windows::Id> shown;
    Windows& windows = backends_.desktop.windows;
    for (const Windows::Id window : windows.list()) {
        if (mine.contains(window) && windows.isNormal(window) && !windows.state(window).hidden) {
            shown.push_back(window);
        }
    }
    return shown;
}

bool ActionRunner::isShown(const std::string& path) {
    return !shownWindowsOf(path).empty();
}

void ActionRunner::hide(const std::string& path) {
    const auto shown = shownWindowsOf(path);
    if (shown.empty()) {
        return;
    }
    for (const Windows::Id window : shown) {
        backends_.desktop.windows.iconify(window);
    }
    // A window manager may take the request and do nothing: then the user hears why nothing happened.
    backends_.queues.main.postAfter(hideCheckDelay, lifetime_, [this, shown] {
        Windows& windows = backends_.desktop.windows;
        const auto listed = windows.list();
        // The notice appears only when every iconified window is still listed and still not
        // hidden. If even one went away or hid, the request counts as taken.
        const bool stillShown = std::all_of(shown.begin(), shown.end(), [&](Windows::Id window) {
            return std::find(listed.begin(), listed.end(), window) != listed.end() && !windows.state(window).hidden;
        });
        if (stillShown) {
            hud_.show("macwindow", "This desktop does not hide windows", std::nullopt);
        }
    });
}

void ActionRunner::launch(const std::string& path) {
    if (!backends_.desktop.applications.launch(path)) {
        hud_.show("app.dashed", "Could not start the application", std::nullopt);
    }
}

void ActionRunner::stepSwitcher(const ActionConfig& config, bool up) {
    std::vector<std::string> apps;
    if (config.targets) {
        for (const std::string& target : *config.targets) {
            const QUrl url(QString::fromStdString(target), QUrl::StrictMode);
            // Only valid local-file targets count; others are dropped without notice, and an empty
            // list makes the step do nothing.
            if (url.isValid() && url.isLocalFile()) {
                apps.push_back(AppHistory::resolvedPath(url.toLocalFile().toStdString()));
            }
        }
    }
    if (apps.empty()) {
        return;
    }
    // The cursor is rebuilt only when the resolved list changes, so the steps of one slide keep
    // their position. The front application's index, when it is in the list, is given as the
    // start.
    if (!switcher_ || switcher_->apps != apps) {
        std::optional<int> start;
        if (const auto& current = history_.current(); current && current->path) {
            if (auto it = std::find(apps.begin(), apps.end(), *current->path); it != apps.end()) {
                start = static_cast<int>(it - apps.begin());
            }
        }
        switcher_ = Switcher{AppSwitcherCursor(static_cast<int>(apps.size()), start), std::move(apps)};
    }
    switcher_->cursor.step(up ? 1 : -1);
    // The strip is shown only while the cursor has an index.
    if (const auto index = switcher_->cursor.index) {
        strip_.show(switcher_->apps, static_cast<std::size_t>(*index));
    }
}

void ActionRunner::talk(bool down) {
    sound_.talk(down);
}

void ActionRunner::muteForCall() {
    sound_.muteForCall();
}

void ActionRunner::endTalkNow() {
    sound_.endTalkNow();
}

void ActionRunner::edgeFinished() {
    clip_.finish();
    if (switcher_ && switcher_->cursor.index) {
        // The name is copied before switcher_ is reset, because the reset destroys the list it
        // came from. The second reset below covers a switcher with no selection.
        const std::string selected = switcher_->apps[static_cast<std::size_t>(*switcher_->cursor.index)];
        switcher_.reset();
        bringForward(selected);
    }
    switcher_.reset();
    strip_.hide();
}

// Cancelling drops the switcher and hides the strip without bringing anything forward, unlike
// edgeFinished.
void ActionRunner::edgeCancelled() {
    clip_.cancel();
    switcher_.reset();
    strip_.hide();
}

} // namespace ferlune
