#include "Presets.h"

#include <array>

namespace ferlune::Presets {

namespace {

// A preset's symbol and its eight kinds in Slot order: four edges (left, right, top, bottom), then four corners
// (top left, top right, bottom left, bottom right).
struct PresetRow {
    BuiltIn preset;
    std::string_view symbol;
    std::array<ActionKind, 8> kinds;
};

constexpr std::array<PresetRow, 11> presetRows = [] {
    using enum ActionKind;
    return std::array<PresetRow, 11>{{
        {BuiltIn::classic, "star.fill", {brightness, volume, keyboardLight, tracks, none, mute, playPause, playPause}},
        {BuiltIn::media, "music.note", {brightness, volume, none, tracks, nextOutput, mute, playPause, playPause}},
        {BuiltIn::calls, "video.fill", {brightness, volume, none, none, micMute, mute, nextOutput, playPause}},
        {BuiltIn::browsing, "globe", {brightness, volume, zoom, tabs, missionControl, mute, appWindows, playPause}},
        {BuiltIn::productivity,
         "briefcase.fill",
         {brightness, volume, keyboardLight, tracks, missionControl, mute, appWindows, showDesktop}},
        {BuiltIn::desktops,
         "rectangle.split.3x1.fill",
         {brightness, volume, tabs, spaces, missionControl, showDesktop, appWindows, launchpad}},
        {BuiltIn::presenting,
         "play.rectangle.fill",
         {brightness, volume, none, videoScrub, none, mute, playPause, showDesktop}},
        {BuiltIn::night,
         "moon.stars.fill",
         {brightness, volume, keyboardLight, zoom, none, mute, playPause, lockScreen}},
        {BuiltIn::minimal, "circle.dashed", {brightness, volume, none, none, none, none, none, none}},
        {BuiltIn::leftHanded,
         "hand.raised.fill",
         {volume, brightness, keyboardLight, tracks, mute, none, playPause, playPause}},
        {BuiltIn::windows,
         "uiwindow.split.2x1",
         {brightness, volume, keyboardLight, spaces, windowLeft, windowRight, windowFill, missionControl}},
    }};
}();
static_assert(holdsEveryCaseInOrder(presetRows, &PresetRow::preset));

SlotMap table(const std::array<ActionKind, 8>& kinds) {
    SlotMap map;
    for (Slot slot : allCases<Slot>()) {
        map.set(slot, ActionConfig(kinds[indexOf(slot)]));
    }
    return map;
}

const std::array<SlotMap, 11>& tables() {
    static const std::array<SlotMap, 11> all = [] {
        std::array<SlotMap, 11> maps;
        for (const PresetRow& row : presetRows) {
            maps[indexOf(row.preset)] = table(row.kinds);
        }
        return maps;
    }();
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
    return presetRows[indexOf(preset)].symbol;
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
