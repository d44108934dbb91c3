#pragma once

#include "EnumTable.h"

#include <cstdint>
#include <vector>

namespace ferlune {

// What a slot does. Edges carry the slide kinds (levels and steps); corners and flicks carry one-shot commands.
enum class ActionKind : std::uint8_t {
    none,
    asUsual, // only inside an application profile: use the global action of the slot
    volume,
    brightness,
    keyboardLight,
    tracks,
    tabs,
    videoScrub,
    zoom,
    spaces,
    mute,
    playPause,
    micMute,
    nextOutput,
    missionControl,
    appWindows,
    showDesktop,
    screenshot,
    lockScreen,
    launchpad,
    shortcut,
    openApp,
    customKey,
    windowLeft,
    windowRight,
    windowFill,
    pushToTalk,
    spotlight,
    appVolume,
    appSwitcher,
    clipboard,
};

template <> struct EnumNames<ActionKind> {
    static constexpr std::array<std::string_view, 31> names{
        "none",           "asUsual",     "volume",      "brightness",  "keyboardLight", "tracks",     "tabs",
        "videoScrub",     "zoom",        "spaces",      "mute",        "playPause",     "micMute",    "nextOutput",
        "missionControl", "appWindows",  "showDesktop", "screenshot",  "lockScreen",    "launchpad",  "shortcut",
        "openApp",        "customKey",   "windowLeft",  "windowRight", "windowFill",    "pushToTalk", "spotlight",
        "appVolume",      "appSwitcher", "clipboard",
    };
};

// The kinds an edge may carry, in menu order.
const std::vector<ActionKind>& edgeKinds();
// The kinds a corner may carry, in menu order.
const std::vector<ActionKind>& cornerKinds();
// The corner kinds without pushToTalk (a flick cannot be held), derived from cornerKinds on every call so that
// the two lists cannot drift apart.
std::vector<ActionKind> flickKinds();

// Kinds that move a continuous level; they use the level step length.
constexpr bool isLevel(ActionKind kind) {
    return kind == ActionKind::volume || kind == ActionKind::brightness || kind == ActionKind::keyboardLight ||
           kind == ActionKind::appVolume;
}

constexpr bool isAppSpecific(ActionKind kind) {
    return kind == ActionKind::tabs || kind == ActionKind::videoScrub || kind == ActionKind::zoom;
}

constexpr bool usesHold(ActionKind kind) {
    return kind == ActionKind::pushToTalk;
}

} // namespace ferlune
