#include "ActionRunner.h"

#include "CommandActions.h"
#include "Platform/Audio/AppVolume.h"
#include "Platform/Audio/MediaKey.h"
#include "Platform/Desktop/Desktops.h"
#include "Platform/Keys/KeyLayout.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Lights/KeyboardBacklight.h"
#include "Platform/Media/NowPlaying.h"

namespace ferlune {

namespace {

constexpr std::uint16_t tabKey = 48;
constexpr std::uint16_t leftArrowKey = 123;
constexpr std::uint16_t rightArrowKey = 124;

} // namespace

ActionRunner::ActionRunner(Backends backends)
    : backends_(backends), keys_(backends.keyboard, backends.media), hud_(backends.hudView, backends.main),
      strip_(backends.stripView, backends.main), self_(std::make_shared<ActionRunner*>(this)) {}

ActionRunner::~ActionRunner() {
    nowPlayingWork_.cancel();
}

void ActionRunner::step(const ActionConfig& config, int direction, bool fine, const std::optional<RunningApp>& app) {
    const bool up = direction > 0;
    switch (config.kind) {
    case ActionKind::volume:
        keys_.postMediaKey(up ? MediaKey::soundUp : MediaKey::soundDown, fine);
        return;
    case ActionKind::brightness:
        keys_.postMediaKey(up ? MediaKey::brightnessUp : MediaKey::brightnessDown, fine);
        return;
    case ActionKind::keyboardLight:
        stepKeyboardLight(up, fine);
        return;
    case ActionKind::tracks:
        keys_.postMediaKey(up ? MediaKey::next : MediaKey::previous, false);
        if (showNowPlaying) {
            nowPlaying(up ? "forward.fill" : "backward.fill", up ? "Next track" : "Previous track");
        } else {
            other(up ? "forward.fill" : "backward.fill", up ? "Next track" : "Previous track");
        }
        return;
    case ActionKind::tabs:
        keys_.postKey(tabKey, up ? ModifierFlags::control : ModifierFlags::control | ModifierFlags::shift);
        other(up ? "arrow.right.square" : "arrow.left.square", up ? "Next tab" : "Previous tab");
        return;
    case ActionKind::videoScrub:
        keys_.postKey(up ? rightArrowKey : leftArrowKey, 0);
        other(up ? "goforward" : "gobackward", up ? "Forward" : "Back");
        return;
    case ActionKind::zoom:
        stepZoom(up);
        other(up ? "plus.magnifyingglass" : "minus.magnifyingglass", up ? "Zoom in" : "Zoom out");
        return;
    case ActionKind::spaces:
        backends_.desktops.step(up);
        return;
    case ActionKind::appVolume:
        stepAppVolume(app, up, fine);
        return;
    default:
        // The favourite-applications strip and the clip wheel step elsewhere; the other kinds are not slides.
        return;
    }
}

void ActionRunner::stepZoom(bool up) {
    // Browsers and editors zoom with Ctrl and the key that types "+" or "-"; on layouts where "+" needs Shift,
    // the "=" key on the same key cap does it.
    std::optional<std::uint16_t> key;
    if (up) {
        key = KeyLayout::keyCode("+", backends_.layout);
        if (!key) {
            key = KeyLayout::keyCode("=", backends_.layout);
        }
    } else {
        key = KeyLayout::keyCode("-", backends_.layout);
    }
    keys_.postKey(key.value_or(up ? zoomInFallbackKey : zoomOutFallbackKey), ModifierFlags::control);
}

void ActionRunner::stepKeyboardLight(bool up, bool fine) {
    KeyboardBacklight& light = backends_.keyboardLight;
    if (!light.isUsable()) {
        keys_.postMediaKey(up ? MediaKey::illuminationUp : MediaKey::illuminationDown, fine);
        return;
    }
    const auto current = light.brightness();
    if (!current) {
        // An unreadable light is left alone rather than stepped from a guessed level.
        return;
    }
    const double change = (fine ? keyboardLightFineStep : keyboardLightStep) * (up ? 1 : -1);
    double level = *current + change;
    if (level <= 0) {
        level = 0;
    }
    if (level > 1) {
        level = 1;
    }
    if (!light.setBrightness(level)) {
        return;
    }
    // The light moves by whole hardware levels, so it rarely lands on the value asked for: show where it is.
    const double reached = light.brightness().value_or(level);
    hud_.show(reached > 0 ? "light.max" : "light.min", "Keyboard light", reached);
}

void ActionRunner::stepAppVolume(const std::optional<RunningApp>& app, bool up, bool fine) {
    if (const auto result = backends_.appVolume.step(app, up, fine)) {
        hud_.show(result->level == 0 ? "speaker.slash.fill" : "speaker.wave.2.fill", "Volume of " + result->name,
                  result->level);
    } else {
        hud_.show("speaker.badge.exclamationmark", "Could not change this app's volume", std::nullopt);
    }
}

void ActionRunner::other(const std::string& symbol, const std::string& text) {
    if (!showOtherHUD) {
        return;
    }
    std::weak_ptr<ActionRunner*> weak = self_;
    backends_.main.async([weak, symbol, text] {
        if (auto self = weak.lock()) {
            (*self)->hud_.show(symbol, text, std::nullopt);
        }
    });
}

void ActionRunner::nowPlaying(const std::string& fallbackSymbol, const std::optional<std::string>& fallbackText) {
    nowPlayingWork_.cancel();
    const int request = ++nowPlayingRequest_;
    std::weak_ptr<ActionRunner*> weak = self_;
    nowPlayingWork_ = backends_.main.after(nowPlayingDelay, [weak, request, fallbackSymbol, fallbackText] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        auto answer = [weak, request, fallbackSymbol, fallbackText](std::optional<NowPlaying::Info> info) {
            auto runner = weak.lock();
            if (!runner || (*runner)->nowPlayingRequest_ != request) {
                return;
            }
            ActionRunner& me = **runner;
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
                me.hud_.show(image, text, std::nullopt);
            } else if (fallbackText) {
                me.other(fallbackSymbol, *fallbackText);
            }
        };
        if (NowPlaying* source = (*self)->backends_.nowPlaying) {
            source->fetch(answer);
        } else {
            answer(std::nullopt);
        }
    });
}

void ActionRunner::fire(const ActionConfig& config, const std::optional<RunningApp>& app) {
    backends_.commands.fire(config, app);
}

void ActionRunner::talk(bool down) {
    backends_.commands.talk(down);
}

void ActionRunner::edgeFinished() {
    backends_.commands.edgeFinished();
}

void ActionRunner::edgeCancelled() {
    strip_.hide();
    backends_.commands.edgeCancelled();
}

} // namespace ferlune
