#pragma once

#include "GestureCore/Uuid.h"
#include "Platform/Concurrency/Lifetime.h"
#include "Platform/Desktop/RunningApp.h"

#include <cstdint>
#include <optional>

namespace ferlune {

class ClipboardHistory;
class ClipWheelHUD;
class Executor;
class FrontApplication;
class HUD;
class KeyPoster;

// The clipboard slide of the action runner: each step moves the selection on the clip wheel, and lifting the
// finger puts the selected clip back on the clipboard and pastes it into the front application. Main thread.
class ClipSlide {
public:
    struct Backends {
        ClipboardHistory& history;
        ClipWheelHUD& wheel;
        // Says why there is nothing to step through.
        HUD& hud;
        KeyPoster& keys;
        FrontApplication& front;
        Executor& main;
    };

    // Seconds between putting the clip back and posting the paste keys.
    static constexpr double pasteDelay = 0.05;
    // The V key and the Insert key (Help on the settings' keyboards), in settings key codes.
    static constexpr std::uint16_t pasteKey = 9;
    static constexpr std::uint16_t insertKey = 114;
    // Said instead of pasting a picture into a program that pastes only the primary selection.
    static constexpr const char* cannotPastePicture = "This window pastes text only: the picture is on the clipboard";

    explicit ClipSlide(Backends backends);
    ~ClipSlide();

    ClipSlide(const ClipSlide&) = delete;
    ClipSlide& operator=(const ClipSlide&) = delete;

    void step(bool up);
    // The finger lifted: the clip last shown as selected is pasted, or nothing when it is gone from the wheel. A
    // picture is only put on the clipboard, and the display says why, where the front application pastes the
    // primary selection (text only).
    void finish();
    // The slide was given up: the wheel fades, nothing is pasted.
    void cancel();

    // How the front application is made to paste the clipboard.
    struct PasteKeys {
        std::uint16_t key = pasteKey;
        std::uint64_t flags = 0;
        // The application pastes the primary selection only: the clip is offered there too.
        bool viaPrimary = false;

        friend bool operator==(const PasteKeys&, const PasteKeys&) = default;
    };
    // Ctrl+V pastes; terminals (their desktop entry lists the category TerminalEmulator) take Ctrl+Shift+V, but
    // xterm binds no key to the clipboard at all: it pastes the primary selection with Shift+Insert.
    static PasteKeys pasteKeys(const std::optional<RunningApp>& front);

private:
    Backends backends_;
    // The clip selected in the slide under way. The selection follows it, not its place, when copies arriving
    // during the slide shift the wheel; none before the slide's first step.
    std::optional<Uuid> selected_;
    Lifetime lifetime_;
};

} // namespace ferlune
