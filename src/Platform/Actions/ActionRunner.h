#pragma once

#include "GestureCore/ActionConfig.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Desktop/RunningApp.h"
#include "Platform/Keys/KeyPoster.h"
#include "Platform/Overlays/AppStripHUD.h"
#include "Platform/Overlays/HUD.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ferlune {

class AppStripView;
class AppVolume;
class CommandActions;
class Desktops;
class HudView;
class KeyboardBacklight;
class KeyboardLayout;
class KeyboardOutput;
class MediaKeys;
class NowPlaying;

// The single performer of actions: one step of a slide, a corner's or flick's command, push-to-talk and the end
// of a slide. The coordinator calls it on the main thread. Main thread only.
class ActionRunner {
public:
    // What the runner acts through; everything must outlive it.
    struct Backends {
        KeyboardOutput& keyboard;
        KeyboardLayout& layout;
        MediaKeys& media;
        KeyboardBacklight& keyboardLight;
        HudView& hudView;
        AppStripView& stripView;
        // None: track steps never find a media item and show their fallback.
        NowPlaying* nowPlaying;
        Desktops& desktops;
        AppVolume& appVolume;
        CommandActions& commands;
        Executor& main;
    };

    // Seconds after the last track step before the current media item is asked for, so a quick run of steps
    // causes one fetch.
    static constexpr double nowPlayingDelay = 0.45;
    static constexpr double keyboardLightStep = 1.0 / 16;
    static constexpr double keyboardLightFineStep = 1.0 / 64;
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
    void fire(const ActionConfig& config, const std::optional<RunningApp>& app);
    void talk(bool down);
    // A slide ended by lifting the finger.
    void edgeFinished();
    // An edge touch given up, or a slide cancelled: the strip and the clip wheel go away, nothing is taken.
    void edgeCancelled();

    HUD& hud() { return hud_; }
    AppStripHUD& strip() { return strip_; }
    int nowPlayingRequest() const { return nowPlayingRequest_; }

private:
    void stepKeyboardLight(bool up, bool fine);
    void stepAppVolume(const std::optional<RunningApp>& app, bool up, bool fine);
    void stepZoom(bool up);
    void nowPlaying(const std::string& fallbackSymbol, const std::optional<std::string>& fallbackText);
    void other(const std::string& symbol, const std::string& text);

    Backends backends_;
    KeyPoster keys_;
    HUD hud_;
    AppStripHUD strip_;
    DelayedTask nowPlayingWork_;
    int nowPlayingRequest_ = 0;
    // Delayed work and replies hold this weakly and do nothing once the runner is gone.
    std::shared_ptr<ActionRunner*> self_;
};

} // namespace ferlune
