#pragma once

#include "EnumTable.h"

#include <array>
#include <optional>

namespace ferlune {

// A map from the cases of a small enumeration to values, stored inline (one optional slot per case), so that
// copying it never allocates. Iteration follows declaration order, which is also the order used when writing.
template <typename E, typename V> class EnumMap {
public:
    constexpr const V* find(E key) const {
        const auto& entry = entries_[indexOf(key)];
        return entry ? &*entry : nullptr;
    }
    constexpr bool contains(E key) const { return entries_[indexOf(key)].has_value(); }
    constexpr std::optional<V> get(E key) const { return entries_[indexOf(key)]; }
    constexpr void set(E key, V value) { entries_[indexOf(key)] = std::move(value); }
    constexpr void erase(E key) { entries_[indexOf(key)].reset(); }
    constexpr bool empty() const {
        for (const auto& entry : entries_) {
            if (entry) {
                return false;
            }
        }
        return true;
    }
    constexpr std::size_t size() const {
        std::size_t n = 0;
        for (const auto& entry : entries_) {
            n += entry ? 1 : 0;
        }
        return n;
    }

    template <typename Fn> constexpr void forEach(Fn&& fn) const {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i]) {
                fn(static_cast<E>(i), *entries_[i]);
            }
        }
    }

    friend constexpr bool operator==(const EnumMap&, const EnumMap&) = default;

private:
    std::array<std::optional<V>, caseCount<E>()> entries_{};
};

} // namespace ferlune
