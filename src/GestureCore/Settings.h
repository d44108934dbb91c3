#pragma once

#include "AppProfile.h"
#include "CallSettings.h"
#include "EnumSet.h"
#include "Feel.h"
#include "General.h"
#include "Layer.h"
#include "NamedPreset.h"
#include "SlotMap.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ferlune {

// The whole persisted configuration: one plain value, compared by value and copied freely between threads.
// The resolution queries below keep no cache and walk at most the profile list; the engine context resolves every
// slot under one profile lookup.
struct Settings {
    static constexpr std::int64_t currentVersion = 1;
    // Travel per step of the stepping overlays (favourite applications, clip wheel), whatever the feel says.
    static constexpr double overlayStepMM = 8.0;

    std::int64_t version = currentVersion;
    SlotMap global;               // the action of each slot for every application
    std::vector<AppProfile> apps; // in the user's order; the first enabled match wins
    Feel feel;
    General general;
    std::vector<NamedPreset> customPresets;
    SlotMap commandLayer; // edge actions while layer key 1 is held (layers on)
    SlotMap controlLayer; // edge actions while layer key 2 is held (layers on)
    CallSettings call;
    FlickMap flicks; // an edge without a flick has no entry

    // The defaults: the classic slots, the default application profiles, both default layers, no flicks.
    Settings();

    static const SlotMap& defaultCommandLayer();
    static const SlotMap& defaultControlLayer();

    // Fits `config` to the slot that is to hold it: asUsual stays only inside a profile, a kind the slot does
    // not allow turns the whole configuration into none, anything else stays with all its fields.
    static ActionConfig sanitize(const ActionConfig& config, Slot slot, bool inProfile);

    // The slot's action for that application in that layer: an active layer entry (edges only, layers on), else
    // the base action.
    ActionConfig action(Slot slot, std::optional<std::string_view> bundleID, Layer layer) const;
    // The base action: the first enabled matching profile's override unless absent or asUsual, else the global
    // entry, else none.
    ActionConfig action(Slot slot, std::optional<std::string_view> bundleID) const;
    // The same, under a profile already found with findProfile (none: the global entries), so that resolving
    // every slot walks the profile list once.
    const ActionConfig& action(Slot slot, const AppProfile* profile, Layer layer) const;
    // The first enabled profile for the bundle identifier; never one without an identifier.
    std::optional<AppProfile> profile(std::optional<std::string_view> bundleID) const;
    // The same profile in place, or none; valid while these settings are.
    const AppProfile* findProfile(std::optional<std::string_view> bundleID) const;
    EnumSet<Slot> activeSlots(std::optional<std::string_view> bundleID, Layer layer) const;
    // Millimetres of travel per step of the edge's resolved action.
    double stepMM(Edge edge, std::optional<std::string_view> bundleID, Layer layer) const;
    // Millimetres of travel per step of an action of that kind.
    double stepMM(ActionKind kind) const;
    // Whether anything uses per-application volume: the panel card, or an appVolume action anywhere in the
    // global slots, the layers or any profile (enabled or not, layers on or not).
    bool usesAppVolume() const;
    EnumSet<Edge> flickEdges() const;

    // The slot table of the built-in preset named `id`, else of the first custom preset whose upper-case
    // identifier text is `id`, else none.
    std::optional<SlotMap> presetSlots(std::string_view id) const;
    // These settings with the call preset's slots as the global slots (each fitted to its slot); unchanged when
    // the call preset names nothing.
    Settings overlayingCallPreset() const;

    // Normalises in place after every read: fills and fits the global slots and layers, fits profile entries,
    // keeps only usable flicks, clamps the feel and sets the version. Idempotent.
    void migrate();

    // Reads the top-level object field by field (then migrate()); fails only when `value` is not an object.
    static std::optional<Settings> fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

} // namespace ferlune
