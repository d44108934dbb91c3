#pragma once

#include "ActionConfig.h"
#include "Edge.h"
#include "EnumMap.h"
#include "Slot.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace ferlune {

// The action tables of the settings: slot actions (global slots, profile overrides, layers, preset slots) and the
// flick action of each edge.
using SlotMap = EnumMap<Slot, ActionConfig>;
using FlickMap = EnumMap<Edge, ActionConfig>;

// Reads an object keyed by slot names; an entry under any other name, or whose value does not read as an
// ActionConfig, is dropped on its own. None when `value` is missing or not an object.
std::optional<SlotMap> readSlotMap(const nlohmann::json* value);
// The same for an object keyed by edge names.
std::optional<FlickMap> readFlickMap(const nlohmann::json* value);

nlohmann::json slotMapJson(const SlotMap& map);
nlohmann::json flickMapJson(const FlickMap& map);

// The entry for `slot`, or ActionConfig::none() when the map has none: slot tables are compared and applied this
// way, a missing slot counting as switched off.
const ActionConfig& entryOrNone(const SlotMap& map, Slot slot);

} // namespace ferlune
