#include "NamedPreset.h"

#include "JsonRead.h"
#include "Settings.h"

#include <nlohmann/json.hpp>

namespace ferlune {

NamedPreset NamedPreset::capture(std::string name, std::string symbol, const Settings& settings) {
    NamedPreset preset;
    preset.id = Uuid::random();
    preset.name = std::move(name);
    preset.symbol = std::move(symbol);
    preset.slots = settings.global;
    preset.commandLayer = settings.commandLayer;
    preset.controlLayer = settings.controlLayer;
    preset.flicks = settings.flicks;
    return preset;
}

bool NamedPreset::matches(const SlotMap& map) const {
    for (Slot slot : allCases<Slot>()) {
        if (entryOrNone(slots, slot) != entryOrNone(map, slot)) {
            return false;
        }
    }
    return true;
}

std::optional<NamedPreset> NamedPreset::fromJson(const nlohmann::json& value) {
    auto name = json::string(value, "name");
    if (!name) {
        return std::nullopt;
    }
    NamedPreset preset;
    auto idText = json::string(value, "id");
    auto id = idText ? Uuid::parse(*idText) : std::nullopt;
    preset.id = id ? *id : Uuid::random();
    preset.name = std::move(*name);
    preset.symbol = json::string(value, "symbol").value_or(std::string(defaultSymbol));
    preset.slots = readSlotMap(json::member(value, "slots")).value_or(SlotMap{});
    preset.commandLayer = readSlotMap(json::member(value, "commandLayer"));
    preset.controlLayer = readSlotMap(json::member(value, "controlLayer"));
    preset.flicks = readFlickMap(json::member(value, "flicks"));
    return preset;
}

nlohmann::json NamedPreset::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    out["id"] = id.string();
    out["name"] = name;
    out["symbol"] = symbol;
    out["slots"] = slotMapJson(slots);
    if (commandLayer) {
        out["commandLayer"] = slotMapJson(*commandLayer);
    }
    if (controlLayer) {
        out["controlLayer"] = slotMapJson(*controlLayer);
    }
    if (flicks) {
        out["flicks"] = flickMapJson(*flicks);
    }
    return out;
}

} // namespace ferlune
