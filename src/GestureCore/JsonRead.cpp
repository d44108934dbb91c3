#include "JsonRead.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace ferlune::json {

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<double> number(const nlohmann::json* value) {
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        return static_cast<double>(value->get_ref<const nlohmann::json::number_unsigned_t&>());
    }
    if (value->is_number_integer()) {
        return static_cast<double>(value->get_ref<const nlohmann::json::number_integer_t&>());
    }
    return value->get_ref<const nlohmann::json::number_float_t&>();
}

std::optional<bool> boolean(const nlohmann::json* value) {
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get_ref<const nlohmann::json::boolean_t&>();
}

std::optional<std::string> string(const nlohmann::json* value) {
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get_ref<const nlohmann::json::string_t&>();
}

std::optional<std::vector<std::string>> stringList(const nlohmann::json* value) {
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> list;
    list.reserve(value->size());
    for (const auto& element : *value) {
        auto text = string(&element);
        if (!text) {
            return std::nullopt;
        }
        list.push_back(std::move(*text));
    }
    return list;
}

std::optional<std::int64_t> wholeNumber(const nlohmann::json* value, std::int64_t lo, std::int64_t hi) {
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        auto u = value->get_ref<const nlohmann::json::number_unsigned_t&>();
        if (u > static_cast<std::uint64_t>(INT64_MAX) || static_cast<std::int64_t>(u) > hi) {
            return std::nullopt;
        }
        auto v = static_cast<std::int64_t>(u);
        return v < lo ? std::nullopt : std::optional<std::int64_t>(v);
    }
    if (value->is_number_integer()) {
        auto v = value->get_ref<const nlohmann::json::number_integer_t&>();
        return (v < lo || v > hi) ? std::nullopt : std::optional<std::int64_t>(v);
    }
    double d = value->get_ref<const nlohmann::json::number_float_t&>();
    // Compare in the integer domain: double(hi) may round up past hi (2^63 - 1 becomes 2^63), and casting a
    // double outside the int64 range is undefined.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (!std::isfinite(d) || std::trunc(d) != d || d < -twoTo63 || d >= twoTo63) {
        return std::nullopt;
    }
    auto v = static_cast<std::int64_t>(d);
    return (v < lo || v > hi) ? std::nullopt : std::optional<std::int64_t>(v);
}

} // namespace ferlune::json
