#pragma once

#include "AppProfile.h"
#include "EnumTable.h"
#include "SlotMap.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ferlune {

// The built-in slot tables, the symbols offered for the user's own presets and the application profiles that new
// settings start with. Every table is built once, on first use (thread-safe), and never changes.
namespace Presets {

enum class BuiltIn : std::uint8_t {
    classic,
    media,
    calls,
    browsing,
    productivity,
    desktops,
    presenting,
    night,
    minimal,
    leftHanded,
    windows,
};

// The preset's table: all eight slots, each entry not inverted and without parameters.
const SlotMap& slots(BuiltIn preset);
// The name of the preset's symbol image.
std::string_view symbol(BuiltIn preset);

const SlotMap& classic();
const SlotMap& media();
const SlotMap& calls();
const SlotMap& browsing();
const SlotMap& productivity();
const SlotMap& desktops();
const SlotMap& presenting();
const SlotMap& night();
const SlotMap& minimal();
const SlotMap& leftHanded();
const SlotMap& windows();

// The twelve symbols offered for a preset of the user's own; the first is NamedPreset::defaultSymbol.
const std::vector<std::string_view>& customSymbols();

// Eleven disabled profiles for common applications, each with one bottom-edge override. Their identifiers are
// made once per run of the program, so every default Settings of one run is equal.
const std::vector<AppProfile>& appProfiles();

// The first built-in preset whose eight slots equal the map's, a missing entry on either side counting as none.
std::optional<BuiltIn> matchingBuiltIn(const SlotMap& map);

} // namespace Presets

template <> struct EnumNames<Presets::BuiltIn> {
    static constexpr std::array<EnumRow<Presets::BuiltIn>, 11> rows{{
        {Presets::BuiltIn::classic, "classic"},
        {Presets::BuiltIn::media, "media"},
        {Presets::BuiltIn::calls, "calls"},
        {Presets::BuiltIn::browsing, "browsing"},
        {Presets::BuiltIn::productivity, "productivity"},
        {Presets::BuiltIn::desktops, "desktops"},
        {Presets::BuiltIn::presenting, "presenting"},
        {Presets::BuiltIn::night, "night"},
        {Presets::BuiltIn::minimal, "minimal"},
        {Presets::BuiltIn::leftHanded, "leftHanded"},
        {Presets::BuiltIn::windows, "windows"},
    }};
};

} // namespace ferlune
