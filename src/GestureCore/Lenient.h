#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace ferlune {

// Reads one element of a list or map of records: a failed read leaves `value` empty instead of failing the
// container, which then drops the element and keeps its neighbours. T provides
// `static std::optional<T> fromJson(const nlohmann::json&)`. Never written: containers write plain elements.
template <typename T> struct Lenient {
    explicit Lenient(const nlohmann::json& json) : value(T::fromJson(json)) {}

    std::optional<T> value;
};

} // namespace ferlune
