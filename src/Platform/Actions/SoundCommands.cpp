#include "SoundCommands.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Overlays/HUD.h"

#include <utility>

namespace ferlune {

namespace {

// Whether the server is away altogether, rather than only without what a command needs.
bool unreachable(SoundServerState state) {
    return state == SoundServerState::noServer || state == SoundServerState::notAnswering;
}

} // namespace

SoundCommands::SoundCommands(AudioDevices& devices, Executor& audioQueue, Executor& main, HUD& hud, Callbacks callbacks)
    : devices_(devices), audio_(audioQueue), main_(main), hud_(hud), callbacks_(callbacks) {}

SoundCommands::~SoundCommands() {
    // Work already on the audio queue reports to nobody once this is gone.
    lifetime_.end();
}

void SoundCommands::onMain(std::function<void(SoundCommands&)> work) {
    main_.post(lifetime_, [this, work = std::move(work)] { work(*this); });
}

void SoundCommands::say(SoundServerState state) {
    const SoundServerWords& words = wordsOf(state);
    hud_.show(std::string(words.symbol), std::string(words.text), std::nullopt);
}

void SoundCommands::micChanged(bool muted) const {
    if (callbacks_.onMicChange) {
        callbacks_.onMicChange(muted);
    }
}

void SoundCommands::toggleMic() {
    std::uint64_t run = 0;
    {
        std::lock_guard guard(toggles_.lock);
        if (toggles_.open != 0) {
            ++toggles_.asked[toggles_.open];
            return;
        }
        run = toggles_.open = ++toggles_.lastRun;
        toggles_.asked[run] = 1;
    }
    audio_.post(lifetime_, [this, run] { runToggles(run); });
}

void SoundCommands::sealToggles() {
    std::lock_guard guard(toggles_.lock);
    toggles_.open = 0;
}

void SoundCommands::runToggles(std::uint64_t run) {
    int asked = 0;
    {
        std::lock_guard guard(toggles_.lock);
        asked = toggles_.asked[run];
        toggles_.asked.erase(run);
        if (toggles_.open == run) {
            toggles_.open = 0;
        }
    }
    if (asked % 2 == 0) {
        // The presses undid each other: the microphone stays as it is, and the display says how that is.
        const bool muted = devices_.isMicMuted();
        const bool none = !muted && devices_.inputDevices().empty();
        onMain([muted, none](SoundCommands& c) {
            if (none) {
                c.hud_.show("mic.badge.xmark", "No microphone to mute", std::nullopt);
            } else {
                c.hud_.show(muted ? "mic.slash.fill" : "mic.fill", muted ? "Microphone off" : "Microphone on",
                            std::nullopt);
            }
        });
        return;
    }
    const auto muted = devices_.toggleMic();
    const auto why = muted ? SoundServerState::ready : devices_.serverState();
    onMain([muted, why](SoundCommands& c) {
        if (!muted && unreachable(why)) {
            c.say(why);
        } else if (!muted) {
            c.hud_.show("mic.badge.xmark", "No microphone to mute", std::nullopt);
        } else if (*muted) {
            c.hud_.show("mic.slash.fill", "Microphone off", std::nullopt);
            c.micChanged(true);
        } else {
            c.hud_.show("mic.fill", "Microphone on", std::nullopt);
            c.micChanged(false);
        }
    });
}

void SoundCommands::nextOutput() {
    audio_.post(lifetime_, [this] {
        const auto result = devices_.switchToNextOutput();
        const bool fine = result.outcome == AudioDevices::SwitchOutcome::switched ||
                          result.outcome == AudioDevices::SwitchOutcome::onlyOne;
        const auto why = fine ? SoundServerState::ready : devices_.serverState();
        onMain([result, why](SoundCommands& c) {
            if (unreachable(why)) {
                c.say(why);
                return;
            }
            switch (result.outcome) {
            case AudioDevices::SwitchOutcome::switched:
                c.hud_.show(result.device->symbol, result.device->name, std::nullopt);
                return;
            case AudioDevices::SwitchOutcome::onlyOne:
                c.hud_.show("speaker.wave.2", "Only one audio output", std::nullopt);
                return;
            case AudioDevices::SwitchOutcome::failed:
                c.hud_.show("speaker.slash", "Could not switch the audio output", std::nullopt);
                return;
            case AudioDevices::SwitchOutcome::noOutput:
                c.say(SoundServerState::noOutput);
                return;
            }
        });
    });
}

void SoundCommands::talk(bool down) {
    sealToggles();
    audio_.post(lifetime_, [this, down] {
        if (down) {
            const bool reopened = devices_.beginTalk();
            const bool muted = devices_.isMicMuted();
            // An open microphone is only known as such while the server answers.
            const auto why = reopened || muted ? SoundServerState::ready : devices_.serverState();
            onMain([reopened, muted, why](SoundCommands& c) {
                if (unreachable(why)) {
                    c.say(why);
                } else if (reopened) {
                    if (c.callbacks_.onTalkChange) {
                        c.callbacks_.onTalkChange(true);
                    }
                    c.micChanged(false);
                } else if (!muted) {
                    c.hud_.show("mic.fill", "Microphone is already on", std::nullopt);
                }
            });
            return;
        }
        const bool mutedAgain = devices_.endTalk();
        onMain([mutedAgain](SoundCommands& c) {
            if (c.callbacks_.onTalkChange) {
                c.callbacks_.onTalkChange(false);
            }
            if (mutedAgain) {
                c.micChanged(true);
            }
        });
    });
}

void SoundCommands::muteForCall() {
    sealToggles();
    audio_.post(lifetime_, [this] {
        const bool wasMuted = devices_.isMicMuted();
        std::optional<bool> result = true;
        if (!devices_.isMicMuted()) {
            result = devices_.toggleMic();
        }
        devices_.callMuteActive = !wasMuted && result == true;
        if (result == true) {
            onMain([](SoundCommands& c) {
                c.hud_.show("mic.slash.fill", "Call started: microphone off", std::nullopt);
                c.micChanged(true);
            });
        }
    });
}

void SoundCommands::endTalkNow() {
    audio_.sync([this] { devices_.endTalk(); });
}

} // namespace ferlune
