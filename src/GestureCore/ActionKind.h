#pragma once

#include "DesktopFacility.h"
#include "EnumSet.h"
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

// What a kind does with its slot.
enum class ActionRole : std::uint8_t {
    none,        // does nothing by itself (off, or the global action inside a profile)
    level,       // a slide moves a continuous level and shows it
    step,        // a slide steps through tracks, tabs, desktops ...
    overlayStep, // a slide steps through an overlay that stays while the finger does (favourites, clips)
    command,     // a double tap or a flick runs it once
    hold,        // held on a corner, it lasts as long as the finger does
};

// The setting a kind takes besides its own name, kept in the slot's configuration; without it the kind does nothing.
enum class ActionParameter : std::uint8_t {
    none,         // the kind is complete by itself
    shortcutName, // the name of the Shortcut to run
    target,       // the application to open
    key,          // the key combination to post
    targets,      // the favourite applications, in order
};

// Where a kind may be put: on an edge (a slide), on a corner (a double tap or a hold), as an edge's flick.
enum class ActionPlace : std::uint8_t { edge, corner, flick };

template <> struct EnumNames<ActionRole> {
    static constexpr std::array<EnumRow<ActionRole>, 6> rows{{
        {ActionRole::none, "none"},
        {ActionRole::level, "level"},
        {ActionRole::step, "step"},
        {ActionRole::overlayStep, "overlayStep"},
        {ActionRole::command, "command"},
        {ActionRole::hold, "hold"},
    }};
};

template <> struct EnumNames<ActionParameter> {
    static constexpr std::array<EnumRow<ActionParameter>, 5> rows{{
        {ActionParameter::none, "none"},
        {ActionParameter::shortcutName, "shortcutName"},
        {ActionParameter::target, "target"},
        {ActionParameter::key, "key"},
        {ActionParameter::targets, "targets"},
    }};
};

template <> struct EnumNames<ActionPlace> {
    static constexpr std::array<EnumRow<ActionPlace>, 3> rows{{
        {ActionPlace::edge, "edge"},
        {ActionPlace::corner, "corner"},
        {ActionPlace::flick, "flick"},
    }};
};

// Everything the program knows about a kind, apart from its behaviour (the action runner) and its texts (the
// interface's names).
struct ActionKindFacts {
    ActionKind kind;
    std::string_view name; // the raw value in the settings file
    ActionRole role;
    ActionParameter parameter;
    EnumSet<ActionPlace> places;
    EnumSet<DesktopFacility> needs;
    // On the two side edges the slide steps the other way round from every other kind.
    bool reversedOnSideEdges;
    // The choosers list a place's kinds by `menuOrder` and put a separator where `menuGroup` changes.
    int menuGroup;
    int menuOrder;
};

namespace kindTable {

using K = ActionKind;
using R = ActionRole;
using P = ActionParameter;
using F = DesktopFacility;
constexpr EnumSet<ActionPlace> nowhere{};
constexpr EnumSet<ActionPlace> edge{ActionPlace::edge};
constexpr EnumSet<ActionPlace> tap{ActionPlace::corner, ActionPlace::flick};
constexpr EnumSet<ActionPlace> corner{ActionPlace::corner};
constexpr EnumSet<ActionPlace> anywhere{ActionPlace::edge, ActionPlace::corner, ActionPlace::flick};
constexpr bool reversed = true;
constexpr bool asSlid = false;

// One row per kind, in case order.
constexpr std::array<ActionKindFacts, 31> rows{{
    // kind, raw value, role, parameter, places, needs from the desktop, side edges, menu group, menu order
    {K::none, "none", R::none, P::none, anywhere, {}, asSlid, 3, 99},
    // Only inside an application profile, where the choosers offer it first.
    {K::asUsual, "asUsual", R::none, P::none, nowhere, {}, asSlid, 0, 0},
    {K::volume, "volume", R::level, P::none, edge, {F::soundOutput}, asSlid, 1, 1},
    {K::brightness, "brightness", R::level, P::none, edge, {F::displayLight}, asSlid, 1, 2},
    {K::keyboardLight, "keyboardLight", R::level, P::none, edge, {F::keyboardLight}, asSlid, 1, 3},
    {K::tracks, "tracks", R::step, P::none, edge, {F::mediaPlayer}, asSlid, 1, 4},
    {K::tabs, "tabs", R::step, P::none, edge, {F::keyPosting}, asSlid, 1, 5},
    {K::videoScrub, "videoScrub", R::step, P::none, edge, {F::keyPosting}, asSlid, 1, 6},
    {K::zoom, "zoom", R::step, P::none, edge, {F::keyPosting}, asSlid, 1, 7},
    {K::spaces, "spaces", R::step, P::none, edge, {F::desktops}, asSlid, 2, 8},
    {K::mute, "mute", R::command, P::none, tap, {F::soundOutput}, asSlid, 1, 1},
    {K::playPause, "playPause", R::command, P::none, tap, {F::mediaPlayer}, asSlid, 1, 2},
    {K::micMute, "micMute", R::command, P::none, tap, {F::microphone}, asSlid, 1, 3},
    {K::nextOutput, "nextOutput", R::command, P::none, tap, {F::soundOutput}, asSlid, 1, 5},
    {K::missionControl, "missionControl", R::command, P::none, tap, {F::desktopShell}, asSlid, 2, 6},
    {K::appWindows, "appWindows", R::command, P::none, tap, {F::desktopShell}, asSlid, 2, 7},
    {K::showDesktop, "showDesktop", R::command, P::none, tap, {F::windowManager}, asSlid, 2, 8},
    {K::screenshot, "screenshot", R::command, P::none, tap, {F::desktopShell}, asSlid, 2, 9},
    {K::lockScreen, "lockScreen", R::command, P::none, tap, {F::desktopShell}, asSlid, 2, 10},
    {K::launchpad, "launchpad", R::command, P::none, tap, {F::desktopShell}, asSlid, 2, 11},
    {K::shortcut, "shortcut", R::command, P::shortcutName, tap, {F::shortcutsFolder}, asSlid, 3, 16},
    {K::openApp, "openApp", R::command, P::target, tap, {F::applications}, asSlid, 3, 17},
    {K::customKey, "customKey", R::command, P::key, tap, {F::keyPosting}, asSlid, 3, 18},
    {K::windowLeft, "windowLeft", R::command, P::none, tap, {F::windowManager}, asSlid, 3, 13},
    {K::windowRight, "windowRight", R::command, P::none, tap, {F::windowManager}, asSlid, 3, 14},
    {K::windowFill, "windowFill", R::command, P::none, tap, {F::windowManager}, asSlid, 3, 15},
    // A flick cannot be held.
    {K::pushToTalk, "pushToTalk", R::hold, P::none, corner, {F::microphone}, asSlid, 1, 4},
    {K::spotlight, "spotlight", R::command, P::none, tap, {F::desktopShell}, asSlid, 3, 12},
    {K::appVolume, "appVolume", R::level, P::none, edge, {F::appVolume}, asSlid, 3, 9},
    {K::appSwitcher, "appSwitcher", R::overlayStep, P::targets, edge, {F::applications}, reversed, 3, 10},
    {K::clipboard, "clipboard", R::overlayStep, P::none, edge, {F::clipboard}, reversed, 3, 11},
}};
static_assert(holdsEveryCaseInOrder(rows, &ActionKindFacts::kind), "one row per kind, in case order");

constexpr std::array<EnumRow<ActionKind>, rows.size()> names() {
    std::array<EnumRow<ActionKind>, rows.size()> result{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        result[i] = {rows[i].kind, rows[i].name};
    }
    return result;
}

} // namespace kindTable

template <> struct EnumNames<ActionKind> {
    static constexpr std::array<EnumRow<ActionKind>, kindTable::rows.size()> rows = kindTable::names();
};

constexpr const ActionKindFacts& facts(ActionKind kind) {
    return kindTable::rows[indexOf(kind)];
}

// The kinds an edge may carry, in menu order.
const std::vector<ActionKind>& edgeKinds();
// The kinds a corner may carry, in menu order.
const std::vector<ActionKind>& cornerKinds();
// The kinds an edge's flick may carry, in menu order: the corner kinds but those that need a hold.
std::vector<ActionKind> flickKinds();
// The kinds a place may carry, in menu order.
std::vector<ActionKind> kindsFor(ActionPlace place);

// Kinds that move a continuous level; they use the level step length.
constexpr bool isLevel(ActionKind kind) {
    return facts(kind).role == ActionRole::level;
}

// Slides that post keys to the application in front, which is why profiles override them most.
constexpr bool isAppSpecific(ActionKind kind) {
    return facts(kind).role == ActionRole::step && facts(kind).needs.contains(DesktopFacility::keyPosting);
}

// Kinds that do nothing until their parameter is set: a Shortcut, an application, a key combination, favourites.
constexpr bool takesParameter(ActionKind kind) {
    return facts(kind).parameter != ActionParameter::none;
}

constexpr bool usesHold(ActionKind kind) {
    return facts(kind).role == ActionRole::hold;
}

constexpr bool needs(ActionKind kind, DesktopFacility facility) {
    return facts(kind).needs.contains(facility);
}

// Whether a desktop that has `facilities` has everything the kind needs.
constexpr bool runsWith(ActionKind kind, EnumSet<DesktopFacility> facilities) {
    bool all = true;
    facts(kind).needs.forEach([&](DesktopFacility facility) { all = all && facilities.contains(facility); });
    return all;
}

} // namespace ferlune
