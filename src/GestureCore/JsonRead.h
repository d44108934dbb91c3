#pragma once

#include "EnumTable.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Checked reading of JSON values. nlohmann's get<> and value() convert between types or throw; the settings file
// is read forgivingly, field by field, so every reader here answers "no value" for a missing, null or wrongly
// typed value and lets the caller choose the field's default.
namespace ferlune::json {

// The member `key` of `object`, or null when `object` is not an object or has no such member.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

// Any JSON number (integer or floating point) as a double.
std::optional<double> number(const nlohmann::json* value);
std::optional<bool> boolean(const nlohmann::json* value);
std::optional<std::string> string(const nlohmann::json* value);

// A list of strings as a whole: none when the value is no array or any element is not a string.
std::optional<std::vector<std::string>> stringList(const nlohmann::json* value);

// A JSON number with no fractional part (12 and 12.0, not 12.5) within lo ... hi.
std::optional<std::int64_t> wholeNumber(const nlohmann::json* value, std::int64_t lo, std::int64_t hi);

// A string naming a case of E exactly.
template <typename E> std::optional<E> enumCase(const nlohmann::json* value) {
    auto text = string(value);
    return text ? fromRawValue<E>(*text) : std::nullopt;
}

inline std::optional<double> number(const nlohmann::json& object, std::string_view key) {
    return number(member(object, key));
}
inline std::optional<bool> boolean(const nlohmann::json& object, std::string_view key) {
    return boolean(member(object, key));
}
inline std::optional<std::string> string(const nlohmann::json& object, std::string_view key) {
    return string(member(object, key));
}
template <typename E> std::optional<E> enumCase(const nlohmann::json& object, std::string_view key) {
    return enumCase<E>(member(object, key));
}

} // namespace ferlune::json
