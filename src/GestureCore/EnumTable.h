#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace ferlune {

// Every stored enumeration specialises EnumNames with one table of raw values in declaration order.
// JSON writing, parsing and allCases all go through that table, so they can never drift apart.
// Cases are numbered 0, 1, 2 ... in declaration order; the table index is the case's index.
template <typename E> struct EnumNames;

template <typename E> constexpr std::size_t caseCount() {
    return EnumNames<E>::names.size();
}

template <typename E> constexpr std::size_t indexOf(E value) {
    return static_cast<std::size_t>(value);
}

template <typename E> constexpr std::string_view rawValue(E value) {
    return EnumNames<E>::names[indexOf(value)];
}

// The case whose raw value equals `text` exactly (case-sensitive, no trimming).
template <typename E> constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < caseCount<E>(); ++i) {
        if (EnumNames<E>::names[i] == text) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

template <typename E> constexpr std::array<E, caseCount<E>()> allCases() {
    std::array<E, caseCount<E>()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i] = static_cast<E>(i);
    }
    return cases;
}

} // namespace ferlune
