#include "Presets.h"

#include <array>

namespace ferlune::Presets {

namespace {

// The eight kinds of a table in Slot order: four edges (left, right, top, bottom), then four corners (top left,
// top right, bottom left, bottom right).
SlotMap table(const std::array<ActionKind, 8>& kinds) {
    SlotMap map;
    for (Slot slot : allCases<Slot>()) {
        map.set(slot, ActionConfig(kinds[indexOf(slot)]));
    }
    return map;
}

const std::array<SlotMap, 11>& tables() {
    using enum ActionKind;
    static const std::array<SlotMap, 11> all{
        table({brightness, volume, keyboardLight, tracks, none, mute, playPause, playPause}),
        table({brightness, volume, none, tracks, nextOutput, mute, playPause, playPause}),
        table({brightness, volume, none, none, micMute, mute, nextOutput, playPause}),
        table({brightness, volume, zoom, tabs, missionControl, mute, appWindows, playPause}),
        table({brightness, volume, keyboardLight, tracks, missionControl, mute, appWindows, showDesktop}),
        table({brightness, volume, tabs, spaces, missionControl, showDesktop, appWindows, launchpad}),
        table({brightness, volume, none, videoScrub, none, mute, playPause, showDesktop}),
        table({brightness, volume, keyboardLight, zoom, none, mute, playPause, lockScreen}),
        table({brightness, volume, none, none, none, none, none, none}),
        table({volume, brightness, keyboardLight, tracks, mute, none, playPause, playPause}),
        table({brightness, volume, keyboardLight, spaces, windowLeft, windowRight, windowFill, missionControl}),
    };
    return all;
}

AppProfile defaultProfile(std::string bundleID, std::string name, ActionKind bottom) {
    AppProfile profile;
    profile.bundleID = std::move(bundleID);
    profile.name = std::move(name);
    profile.enabled = false;
    profile.overrides.set(Slot::edgeBottom, ActionConfig(bottom));
    return profile;
}

} // namespace

const SlotMap& slots(BuiltIn preset) {
    return tables()[indexOf(preset)];
}

std::string_view symbol(BuiltIn preset) {
    constexpr std::array<std::string_view, 11> symbols{
        "star.fill",           "music.note",
        "video.fill",          "globe",
        "briefcase.fill",      "rectangle.split.3x1.fill",
        "play.rectangle.fill", "moon.stars.fill",
        "circle.dashed",       "hand.raised.fill",
        "uiwindow.split.2x1",
    };
    return symbols[indexOf(preset)];
}

const SlotMap& classic() {
    return slots(BuiltIn::classic);
}
const SlotMap& media() {
    return slots(BuiltIn::media);
}
const SlotMap& calls() {
    return slots(BuiltIn::calls);
}
const SlotMap& browsing() {
    return slots(BuiltIn::browsing);
}
const SlotMap& productivity() {
    return slots(BuiltIn::productivity);
}
const SlotMap& desktops() {
    return slots(BuiltIn::desktops);
}
const SlotMap& presenting() {
    return slots(BuiltIn::presenting);
}
const SlotMap& night() {
    return slots(BuiltIn::night);
}
const SlotMap& minimal() {
    return slots(BuiltIn::minimal);
}
const SlotMap& leftHanded() {
    return slots(BuiltIn::leftHanded);
}
const SlotMap& windows() {
    return slots(BuiltIn::windows);
}

const std::vector<std::string_view>& customSymbols() {
    static const std::vector<std::string_view> symbols{
        "person.crop.circle.fill", "star.circle.fill", "heart.fill", "bolt.fill",  "gamecontroller.fill",
        "paintbrush.fill",         "hammer.fill",      "book.fill",  "headphones", "airplane",
        "cup.and.saucer.fill",     "leaf.fill",
    };
    return symbols;
}

const std::vector<AppProfile>& appProfiles() {
    using enum ActionKind;
    static const std::vector<AppProfile> profiles{
        defaultProfile("firefox", "Firefox", tabs),
        defaultProfile("firefox-esr", "Firefox ESR", tabs),
        defaultProfile("chromium", "Chromium", tabs),
        defaultProfile("google-chrome", "Google Chrome", tabs),
        defaultProfile("microsoft-edge", "Microsoft Edge", tabs),
        defaultProfile("vlc", "VLC", videoScrub),
        defaultProfile("mpv", "mpv", videoScrub),
        defaultProfile("org.gnome.Totem", "Videos", videoScrub),
        defaultProfile("org.gnome.Evince", "Document Viewer", zoom),
        defaultProfile("org.gnome.Nautilus", "Files", tabs),
        defaultProfile("org.gnome.Terminal", "Terminal", tabs),
    };
    return profiles;
}

std::optional<BuiltIn> matchingBuiltIn(const SlotMap& map) {
    for (BuiltIn preset : allCases<BuiltIn>()) {
        const SlotMap& table = slots(preset);
        bool equal = true;
        for (Slot slot : allCases<Slot>()) {
            if (entryOrNone(map, slot) != entryOrNone(table, slot)) {
                equal = false;
                break;
            }
        }
        if (equal) {
            return preset;
        }
    }
    return std::nullopt;
}

} // namespace ferlune::Presets
