#pragma once

#include "SlotMap.h"
#include "Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace ferlune {

struct Settings;

// A named snapshot of the eight slot actions that may also carry both modifier layers and the flicks. An absent
// layer or flick map means the preset does not carry that part; a present empty one means it carries it empty.
struct NamedPreset {
    static constexpr std::string_view defaultSymbol = "person.crop.circle.fill";

    Uuid id = Uuid::random();
    std::string name;
    std::string symbol{defaultSymbol};
    SlotMap slots;
    std::optional<SlotMap> commandLayer;
    std::optional<SlotMap> controlLayer;
    std::optional<FlickMap> flicks;

    // A new preset with a new identifier holding the settings' global slots, both layers and the flicks.
    static NamedPreset capture(std::string name, std::string symbol, const Settings& settings);

    // Whether the preset's slots equal `map` for all eight slots, a missing entry on either side counting as
    // ActionConfig::none(). Layers and flicks are not compared.
    bool matches(const SlotMap& map) const;

    // Fails when `value` is not an object or has no string "name".
    static std::optional<NamedPreset> fromJson(const nlohmann::json& value);
    // The three optional maps are written only when present.
    nlohmann::json toJson() const;

    friend bool operator==(const NamedPreset&, const NamedPreset&) = default;
};

} // namespace ferlune
