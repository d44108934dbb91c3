/*
 * Builds default settings from the presets, resolves the action for a slot, and normalises and
 * round-trips the whole configuration through JSON. Resolving a slot tries three sources in order:
 * an active modifier-layer entry (edges only), then the first enabled matching profile's override,
 * then the global map. fromJson starts from a default Settings, replaces the fields the object
 * holds and always ends with migrate(). The two default layers are function-local statics, built
 * once and copied into each new Settings.
 */
#include "Settings.h"

#include "JsonRead.h"
#include "Lenient.h"
#include "Presets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace ferlune {

namespace {

// Edge slots are checked against the edge place and every other slot against the corner place,
// using the kind's own list of places.
bool allowed(ActionKind kind, Slot slot) {
    return facts(kind).places.contains(isEdge(slot) ? ActionPlace::edge : ActionPlace::corner);
}

// Every edge slot gets an explicit default entry and only the bottom edge gets `bottom`; corners
// have no entry, which is also what migrate() leaves in a layer.
SlotMap edgeLayer(ActionKind bottom) {
    SlotMap map;
    for (Slot slot : edgeSlots()) {
        map.set(slot, ActionConfig{});
    }
    map.set(Slot::edgeBottom, ActionConfig(bottom));
    return map;
}

// A missing or non-array value gives nullopt, so the caller keeps its own default. Elements that
// Lenient cannot read are dropped and the rest keep their order: [good, bad, good] gives two
// items, and an empty array gives an empty list.
template <typename T> std::optional<std::vector<T>> lenientList(const nlohmann::json* value) {
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<T> list;
    list.reserve(value->size());
    for (const auto& element : *value) {
        if (auto item = Lenient<T>(element).value) {
            list.push_back(std::move(*item));
        }
    }
    return list;
}

template <typename T> nlohmann::json listJson(const std::vector<T>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : list) {
        out.push_back(item.toJson());
    }
    return out;
}

} // namespace

// The application profiles carry identifiers made once per run, so two default Settings of one run
// compare equal.
Settings::Settings()
    : global(Presets::classic()), apps(Presets::appProfiles()), commandLayer(defaultCommandLayer()),
      controlLayer(defaultControlLayer()) {}

// The local static is built once, even with concurrent first calls; callers copy it.
const SlotMap& Settings::defaultCommandLayer() {
    static const SlotMap layer = edgeLayer(ActionKind::tabs);
    return layer;
}

const SlotMap& Settings::defaultControlLayer() {
    static const SlotMap layer = edgeLayer(ActionKind::spaces);
    return layer;
}

// asUsual means "defer to the global entry", which only makes sense inside a profile; in the
// global map or a layer it becomes none.
ActionConfig Settings::sanitize(const ActionConfig& config, Slot slot, bool inProfile) {
    if (config.kind == ActionKind::asUsual) {
        return inProfile ? config : ActionConfig::none();
    }
    return allowed(config.kind, slot) ? config : ActionConfig::none();
}

// A null bundle identifier matches nothing. Disabled profiles are skipped, and list order decides
// between duplicates.
const AppProfile* Settings::findProfile(std::optional<std::string_view> bundleID) const {
    if (!bundleID) {
        return nullptr;
    }
    for (const AppProfile& profile : apps) {
        if (profile.enabled && profile.bundleID == *bundleID) {
            return &profile;
        }
    }
    return nullptr;
}

ActionConfig Settings::action(Slot slot, std::optional<std::string_view> bundleID, Layer layer) const {
    return action(slot, findProfile(bundleID), layer);
}

ActionConfig Settings::action(Slot slot, std::optional<std::string_view> bundleID) const {
    return action(slot, findProfile(bundleID), Layer::base);
}

// A layer entry counts only when the layer is not base, the slot is an edge, layers are switched
// on and the entry is active. An inactive layer entry therefore falls through to the base action
// rather than blocking it. The returned reference is tied to these settings and the profile; the
// bundle-identifier overloads return copies.
const ActionConfig& Settings::action(Slot slot, const AppProfile* profile, Layer layer) const {
    if (layer != Layer::base && isEdge(slot) && general.modifierLayers) {
        const SlotMap& map = layer == Layer::command ? commandLayer : controlLayer;
        if (const ActionConfig* entry = map.find(slot); entry && entry->isActive()) {
            return *entry;
        }
    }
    if (profile != nullptr) {
        if (const ActionConfig* entry = profile->overrides.find(slot); entry && entry->kind != ActionKind::asUsual) {
            return *entry;
        }
    }
    return entryOrNone(global, slot);
}

std::optional<AppProfile> Settings::profile(std::optional<std::string_view> bundleID) const {
    const AppProfile* found = findProfile(bundleID);
    return found ? std::optional<AppProfile>(*found) : std::nullopt;
}

// The profile is looked up once and then every slot is resolved under it.
EnumSet<Slot> Settings::activeSlots(std::optional<std::string_view> bundleID, Layer layer) const {
    const AppProfile* profile = findProfile(bundleID);
    EnumSet<Slot> slots;
    for (Slot slot : allCases<Slot>()) {
        if (action(slot, profile, layer).isActive()) {
            slots.insert(slot);
        }
    }
    return slots;
}

double Settings::stepMM(Edge edge, std::optional<std::string_view> bundleID, Layer layer) const {
    return stepMM(action(slotFor(edge), findProfile(bundleID), layer).kind);
}

// Level actions use the feel's level step, and the stepping overlays use the fixed 8 mm whatever
// the feel says. Everything else uses the discrete step. The final return covers a role value
// outside the listed enumerators.
double Settings::stepMM(ActionKind kind) const {
    switch (facts(kind).role) {
    case ActionRole::level:
        return feel.levelStepMM;
    case ActionRole::overlayStep:
        return overlayStepMM;
    case ActionRole::none:
    case ActionRole::step:
    case ActionRole::command:
    case ActionRole::hold:
        return feel.discreteStepMM;
    }
    return feel.discreteStepMM;
}

// Disabled profiles count too, and so do layers while layers are off, so switching either on later
// never needs this answer to change.
bool Settings::usesAppVolume() const {
    if (general.appVolumePanel) {
        return true;
    }
    // forEach has no early exit, so the flag simply accumulates over every entry.
    auto holdsAppVolume = [](const SlotMap& map) {
        bool found = false;
        map.forEach([&](Slot, const ActionConfig& config) { found = found || config.kind == ActionKind::appVolume; });
        return found;
    };
    if (holdsAppVolume(global) || holdsAppVolume(commandLayer) || holdsAppVolume(controlLayer)) {
        return true;
    }
    return std::any_of(apps.begin(), apps.end(),
                       [&](const AppProfile& profile) { return holdsAppVolume(profile.overrides); });
}

EnumSet<Edge> Settings::flickEdges() const {
    EnumSet<Edge> edges;
    flicks.forEach([&](Edge edge, const ActionConfig& config) {
        if (config.isActive()) {
            edges.insert(edge);
        }
    });
    return edges;
}

// The built-in names from the EnumNames table are tried first, so a custom preset whose identifier
// text equals a built-in name is never reached.
std::optional<SlotMap> Settings::presetSlots(std::string_view id) const {
    if (auto builtIn = fromRawValue<Presets::BuiltIn>(id)) {
        return Presets::slots(*builtIn);
    }
    for (const NamedPreset& preset : customPresets) {
        if (preset.id.string() == id) {
            return preset.slots;
        }
    }
    return std::nullopt;
}

// Every global slot is overwritten. A slot the preset lacks, an asUsual entry, or a kind the slot
// does not allow all become none. Profiles, layers and flicks are left as they are.
Settings Settings::overlayingCallPreset() const {
    auto preset = presetSlots(call.presetID);
    if (!preset) {
        return *this;
    }
    Settings result = *this;
    for (Slot slot : allCases<Slot>()) {
        const ActionConfig& entry = entryOrNone(*preset, slot);
        bool usable = entry.kind != ActionKind::asUsual && allowed(entry.kind, slot);
        result.global.set(slot, usable ? entry : ActionConfig::none());
    }
    return result;
}

// Each step maps its own output to itself, which is why running migrate() twice changes nothing.
void Settings::migrate() {
    for (Slot slot : allCases<Slot>()) {
        const ActionConfig* entry = global.find(slot);
        // A stored global map that lacks edgeBottom gets the classic preset's edgeBottom entry
        // before fitting.
        ActionConfig value = entry ? *entry : entryOrNone(Presets::classic(), slot);
        global.set(slot, sanitize(value, slot, false));
    }
    // Only entries already present are kept, and they are fitted with inProfile true, so asUsual
    // survives here.
    for (AppProfile& profile : apps) {
        SlotMap fitted;
        profile.overrides.forEach(
            [&](Slot slot, const ActionConfig& config) { fitted.set(slot, sanitize(config, slot, true)); });
        profile.overrides = std::move(fitted);
    }
    // Layers are consulted only for edges, so every edge slot is filled (a missing one with none)
    // and every corner entry is erased.
    for (SlotMap* layer : {&commandLayer, &controlLayer}) {
        for (Slot slot : edgeSlots()) {
            layer->set(slot, sanitize(entryOrNone(*layer, slot), slot, false));
        }
        for (Slot slot : cornerSlots()) {
            layer->erase(slot);
        }
    }
    // A flick is kept only if it is active and its kind is one flickKinds() offers; everything
    // else loses its entry.
    const std::vector<ActionKind> usableFlicks = flickKinds();
    FlickMap keptFlicks;
    flicks.forEach([&](Edge edge, const ActionConfig& config) {
        if (config.isActive() &&
            std::find(usableFlicks.begin(), usableFlicks.end(), config.kind) != usableFlicks.end()) {
            keptFlicks.set(edge, config);
        }
    });
    flicks = std::move(keptFlicks);
    feel = feel.clamped();
    version = currentVersion;
}

// A present but unreadable "call", "feel" or "general" falls back to that type's default. An
// absent or unreadable layer falls back to the default layer, and absent custom presets give an
// empty list. An "apps" value that is absent or not an array keeps the default profiles.
std::optional<Settings> Settings::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    Settings s;
    if (auto apps = lenientList<AppProfile>(json::member(value, "apps"))) {
        s.apps = std::move(*apps);
    }
    if (const nlohmann::json* call = json::member(value, "call")) {
        s.call = CallSettings::fromJson(*call).value_or(CallSettings{});
    }
    s.commandLayer = readSlotMap(json::member(value, "commandLayer")).value_or(defaultCommandLayer());
    s.controlLayer = readSlotMap(json::member(value, "controlLayer")).value_or(defaultControlLayer());
    s.customPresets =
        lenientList<NamedPreset>(json::member(value, "customPresets")).value_or(std::vector<NamedPreset>{});
    if (const nlohmann::json* feel = json::member(value, "feel")) {
        s.feel = Feel::fromJson(*feel).value_or(Feel{});
    }
    s.flicks = readFlickMap(json::member(value, "flicks")).value_or(FlickMap{});
    if (const nlohmann::json* general = json::member(value, "general")) {
        s.general = General::fromJson(*general).value_or(General{});
    }
    // A missing global map starts as the classic preset, and migrate() fills any gaps in a partial
    // one from classic too.
    s.global = readSlotMap(json::member(value, "global")).value_or(Presets::classic());
    // Any other value reads as 0; migrate() sets the version either way.
    s.version = json::wholeNumber(json::member(value, "version"), std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max())
                    .value_or(0);
    s.migrate();
    return s;
}

// The keys match the ones fromJson reads, so reading this output back gives equal settings.
nlohmann::json Settings::toJson() const {
    return nlohmann::json{
        {"apps", listJson(apps)},
        {"call", call.toJson()},
        {"commandLayer", slotMapJson(commandLayer)},
        {"controlLayer", slotMapJson(controlLayer)},
        {"customPresets", listJson(customPresets)},
        {"feel", feel.toJson()},
        {"flicks", flickMapJson(flicks)},
        {"general", general.toJson()},
        {"global", slotMapJson(global)},
        {"version", version},
    };
}

} // namespace ferlune
