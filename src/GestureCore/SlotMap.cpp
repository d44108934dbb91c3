/*
 * Converts the slot and flick action tables to and from JSON objects keyed by enum names. One
 * template pair serves both tables: the read side drops bad entries one by one, the write side
 * emits each set entry under its name, and entryOrNone makes a missing slot read as the none
 * action.
 */
#include "SlotMap.h"

#include "Lenient.h"

#include <nlohmann/json.hpp>

#include <string>

namespace ferlune {

namespace {

template <typename Key> std::optional<EnumMap<Key, ActionConfig>> readMap(const nlohmann::json* value) {
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    EnumMap<Key, ActionConfig> map;
    for (const auto& [name, entry] : value->items()) {
        auto key = fromRawValue<Key>(name);
        auto config = Lenient<ActionConfig>(entry).value;
        // An entry is kept only when its name reads as a key and its value reads as an
        // ActionConfig. An object whose every entry fails still gives an empty map, not none.
        if (key && config) {
            map.set(*key, std::move(*config));
        }
    }
    return map;
}

template <typename Key> nlohmann::json mapJson(const EnumMap<Key, ActionConfig>& map) {
    nlohmann::json out = nlohmann::json::object();
    map.forEach([&](Key key, const ActionConfig& config) { out[std::string(rawValue(key))] = config.toJson(); });
    return out;
}

} // namespace

std::optional<SlotMap> readSlotMap(const nlohmann::json* value) {
    return readMap<Slot>(value);
}

std::optional<FlickMap> readFlickMap(const nlohmann::json* value) {
    return readMap<Edge>(value);
}

nlohmann::json slotMapJson(const SlotMap& map) {
    return mapJson(map);
}

nlohmann::json flickMapJson(const FlickMap& map) {
    return mapJson(map);
}

const ActionConfig& entryOrNone(const SlotMap& map, Slot slot) {
    const ActionConfig* entry = map.find(slot);
    return entry ? *entry : ActionConfig::none();
}

} // namespace ferlune
