#include "ClipSlide.h"

#include "ClipWheelHUD.h"
#include "ClipboardHistory.h"
#include "GestureCore/AppSwitcherCursor.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Desktop/DesktopFile.h"
#include "Platform/Desktop/FrontApplication.h"
#include "Platform/Keys/KeyPoster.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Overlays/HUD.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <utility>

namespace ferlune {

namespace {

std::optional<int> indexOf(const std::vector<Clip>& clips, const Uuid& id) {
    auto found = std::find_if(clips.begin(), clips.end(), [&](const Clip& clip) { return clip.id == id; });
    if (found == clips.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - clips.begin());
}

// Programs that start xterm: it binds no key to the clipboard (Shift+Insert pastes the primary selection).
constexpr std::string_view primaryOnlyTerminals[] = {"xterm", "uxterm", "lxterm", "koi8rxterm"};

std::string programOf(const std::string& exec) {
    std::string program = exec.substr(0, exec.find(' '));
    return program.substr(program.rfind('/') + 1);
}

} // namespace

ClipSlide::ClipSlide(Backends backends) : backends_(backends) {}

ClipSlide::~ClipSlide() = default;

ClipSlide::PasteKeys ClipSlide::pasteKeys(const std::optional<RunningApp>& front) {
    const PasteKeys plain{pasteKey, ModifierFlags::control, false};
    if (!front || !front->bundlePath) {
        return plain;
    }
    const auto file = DesktopFile::read(*front->bundlePath);
    if (!file) {
        return plain;
    }
    bool terminal = false;
    std::string program;
    for (const auto& [key, value] : file->entries) {
        if (key == "Exec") {
            program = programOf(value);
        } else if (key == "Categories") {
            std::istringstream categories(value);
            for (std::string category; std::getline(categories, category, ';');) {
                terminal = terminal || category == "TerminalEmulator";
            }
        }
    }
    if (!terminal) {
        return plain;
    }
    if (std::find(std::begin(primaryOnlyTerminals), std::end(primaryOnlyTerminals), program) !=
        std::end(primaryOnlyTerminals)) {
        return {insertKey, ModifierFlags::shift, true};
    }
    return {pasteKey, ModifierFlags::control | ModifierFlags::shift, false};
}

void ClipSlide::step(bool up) {
    ClipboardHistory& history = backends_.history;
    const std::vector<Clip> clips = history.wheel();
    if (clips.empty()) {
        backends_.hud.show("doc.on.clipboard",
                           history.isEnabled() ? "Nothing copied yet"
                                               : "Turn on clipboard history in Settings › General",
                           std::nullopt);
        return;
    }
    // The cursor stands on the clip last shown as selected, wherever copies made during the slide moved it.
    AppSwitcherCursor cursor(static_cast<int>(clips.size()), selected_ ? indexOf(clips, *selected_) : std::nullopt);
    cursor.step(up ? 1 : -1);
    if (!cursor.index) {
        return;
    }
    const auto index = static_cast<std::size_t>(*cursor.index);
    selected_ = clips[index].id;
    backends_.wheel.show(clips, history.pinned.value().size(), index);
}

void ClipSlide::finish() {
    const std::optional<Uuid> selected = std::exchange(selected_, std::nullopt);
    if (!selected) {
        return;
    }
    const std::vector<Clip> clips = backends_.history.wheel();
    const auto index = indexOf(clips, *selected);
    if (!index) {
        // The clip left the wheel during the slide: pasting another one would surprise the user.
        backends_.wheel.hide(false);
        return;
    }
    const Clip clip = clips[static_cast<std::size_t>(*index)];
    const PasteKeys keys = pasteKeys(backends_.front.current());
    if (keys.viaPrimary && !clip.item.isText()) {
        // The primary selection holds text only: the paste keys would paste whatever old text it holds (a line
        // ending in a newline runs as a command). The picture stays on the clipboard for other programs.
        backends_.history.put(clip);
        backends_.wheel.hide(false);
        backends_.hud.show("doc.on.clipboard", cannotPastePicture, std::nullopt);
        return;
    }
    backends_.wheel.hide(true);
    // A favourite's picture may have to be read back first: the keys go once the clip is on the clipboard.
    backends_.history.put(clip, lifetime_.guard([this, clip, keys] {
        backends_.main.postAfter(pasteDelay, lifetime_, [this, clip, keys] {
            if (keys.viaPrimary) {
                backends_.history.offerAsPrimary(clip);
            }
            backends_.keys.postKey(keys.key, keys.flags);
        });
    }));
}

void ClipSlide::cancel() {
    selected_.reset();
    backends_.wheel.hide(false);
}

} // namespace ferlune
