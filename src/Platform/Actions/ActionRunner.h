#pragma once

#include "AppHistory.h"
#include "GestureCore/ActionConfig.h"
#include "GestureCore/AppSwitcherCursor.h"
#include "LevelRoute.h"
#include "Platform/Clipboard/ClipSlide.h"
#include "Platform/Clipboard/ClipWheelHUD.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Desktop/DesktopShell.h"
#include "Platform/Desktop/RunningApp.h"
#include "Platform/Desktop/SpaceSwitcher.h"
#include "Platform/Desktop/WindowMover.h"
#include "Platform/Desktop/Windows.h"
#include "Platform/Keys/KeyPoster.h"
#include "Platform/Overlays/AppStripHUD.h"
#include "Platform/Overlays/HUD.h"
#include "SoundCommands.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ferlune {

class AppStripView;
class ClipWheelView;
class ClipboardHistory;
class Applications;
class AudioDevices;
class Desktops;
class FrontApplication;
class HudView;
class KeyboardLayout;
class KeyboardOutput;
class MediaKeys;
class NowPlaying;
class ShortcutsCatalog;
class Windows;

// The single performer of actions: one step of a slide, a corner's or flick's command, push-to-talk and the end
// of a slide. The coordinator calls it on the main thread. Main thread only, but for `stepLevel`.
class ActionRunner {
public:
    // What the runner acts through, by facility; everything must outlive it.
    struct Input {
        KeyboardOutput& keyboard;
        KeyboardLayout& layout;
    };
    struct Desktop {
        Desktops& desktops;
        Windows& windows;
        Applications& applications;
        DesktopShell& shell;
        ShortcutsCatalog& shortcuts;
        FrontApplication& front;
        // The windows as the window commands see them, used on `Queues::windows` only.
        Windows& moving;
    };
    // The levels a slide changes and the players it steps through.
    struct Sound {
        // The players' keys.
        MediaKeys& media;
        // The control of each level kind this desktop has; a level slide without one does nothing.
        LevelControls levels;
        // The microphones and outputs, used on the audio queue only.
        AudioDevices& audio;
        // None: track steps never find a media item and show their fallback.
        NowPlaying* nowPlaying;
    };
    // The windows of the on-screen displays.
    struct Overlays {
        HudView& hud;
        AppStripView& strip;
        ClipWheelView& wheel;
    };
    struct Queues {
        Executor& main;
        Executor& audio;
        // The window commands: a move waits there for the window manager's answer, never on the main queue.
        Executor& windows;
    };
    struct Backends {
        Input input;
        Desktop desktop;
        Sound sound;
        Overlays overlays;
        // What the clipboard slide steps through.
        ClipboardHistory& clipboard;
        Queues queues;
        // The program's own process: its windows are never moved and never count as the application in front.
        std::int64_t ownPid;
        // What this desktop has of the facilities: the window commands say "Not available on this desktop" where
        // nothing can move windows.
        EnumSet<DesktopFacility> facilities = EnumSet<DesktopFacility>::all();
    };

    // Seconds after the last track step before the current media item is asked for, so a quick run of steps
    // causes one fetch.
    static constexpr double nowPlayingDelay = 0.45;
    // Seconds after hiding an application's windows before they are looked at: a window manager that ignores the
    // request (i3) has left them all shown by then.
    static constexpr double hideCheckDelay = 0.5;
    // Key codes used when the keyboard layout names no key for "+" (and "=") or "-": the ANSI "=" and "-" keys.
    static constexpr std::uint16_t zoomInFallbackKey = 24;
    static constexpr std::uint16_t zoomOutFallbackKey = 27;

    explicit ActionRunner(Backends backends);
    ~ActionRunner();

    ActionRunner(const ActionRunner&) = delete;
    ActionRunner& operator=(const ActionRunner&) = delete;

    // Copies of the feel's display switches, written whenever settings are applied.
    bool showOtherHUD = false;
    bool showNowPlaying = false;
    std::function<void(bool muted)> onMicChange;
    std::function<void(bool open)> onTalkChange;

    // One step of a slide. `direction` above 0 is up, anything else down; `fine` asks for a fine step, which only
    // level kinds take.
    void step(const ActionConfig& config, int direction, bool fine, const std::optional<RunningApp>& app);
    // One step of a level slide of `kind`, handed to its control's queue from the calling thread, so that a step
    // from the touch queue reaches the sound server without waiting for the main thread; what the control returns
    // is shown on the main thread. Does nothing when this desktop has no control for `kind`. Any thread; the
    // caller sees to it that the step does not overtake work it queued on the main queue before.
    void stepLevel(ActionKind kind, LevelStep step);
    // The command of a corner's double tap or of a flick. `app` is the application in front when the gesture
    // began (none: the one in front now).
    void fire(const ActionConfig& config, const std::optional<RunningApp>& app);
    // Push-to-talk: true as a hold on its corner begins, false as it ends.
    void talk(bool down);
    // A call started and the call settings ask for the microphone to be muted.
    void muteForCall();
    // At quit: a microphone that push-to-talk holds open is muted again before this returns.
    void endTalkNow();
    // A slide ended by lifting the finger: the clip it selected is pasted, the favourite application it selected
    // comes forward.
    void edgeFinished();
    // An edge touch given up, or a slide cancelled: the strip and the clip wheel go away, nothing is taken.
    void edgeCancelled();
    // Brings the application of the desktop entry at `path` (resolved) forward: its desktop comes into view and
    // its window is activated, or it is started when it does not run.
    void bringForward(const std::string& path);

    HUD& hud() { return hud_; }
    AppStripHUD& strip() { return strip_; }
    ClipWheelHUD& wheel() { return wheel_; }
    AppHistory& history() { return history_; }
    SpaceSwitcher& spaceSwitcher() { return spaces_; }
    // Used on the windows queue only.
    WindowMover& windowMover() { return *mover_; }
    int nowPlayingRequest() const { return nowPlayingRequest_; }

private:
    // The favourite applications a slide steps through, while it lasts.
    struct Switcher {
        AppSwitcherCursor cursor;
        std::vector<std::string> apps;
    };

    void stepZoom(bool up);
    void stepSwitcher(const ActionConfig& config, bool up);
    void nowPlaying(const std::string& fallbackSymbol, const std::optional<std::string>& fallbackText);
    void other(const std::string& symbol, const std::string& text);
    void moveWindow(WindowLayout::Placement placement, const std::optional<RunningApp>& app);
    void moved(WindowMover::Result result);
    // The desktop's own view that `kind` opens; "Not available on this desktop" with `symbol` when it has no way to it.
    void runShell(ActionKind kind, const std::string& symbol);
    void lockScreen();
    void toggleApp(const std::string& url);
    // The open-application command's way back from `from` to `app`.
    void goBack(const AppHistory::App& app, const std::string& from);
    // Activates the application's window, or starts it when it has none.
    void open(const std::string& path);
    void hide(const std::string& path);
    // Starts the application of the desktop entry at `path`, and says so when it cannot be started.
    void launch(const std::string& path);
    // Whether the application of `path` runs with a window that is not hidden.
    bool isShown(const std::string& path);
    // The windows that match the desktop entry at `path` (resolved), each by its own facts: one process's several
    // applications and two entries of one program are told apart.
    std::set<Windows::Id> windowsOf(const std::string& path);
    // Of those, the application windows that are not hidden, bottom-most first.
    std::vector<Windows::Id> shownWindowsOf(const std::string& path);

    Backends backends_;
    KeyPoster keys_;
    HUD hud_;
    LevelRoute levels_;
    AppStripHUD strip_;
    ClipWheelHUD wheel_;
    ClipSlide clip_;
    AppHistory history_;
    SoundCommands sound_;
    // Shared with the moves queued on the windows queue, which may outlive the runner.
    std::shared_ptr<WindowMover> mover_;
    SpaceSwitcher spaces_;
    std::optional<Switcher> switcher_;
    DelayedTask nowPlayingWork_;
    int nowPlayingRequest_ = 0;
    // Delayed work and replies do nothing once the runner is gone.
    Lifetime lifetime_;
};

} // namespace ferlune
