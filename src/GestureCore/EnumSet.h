#pragma once

#include "EnumTable.h"

#include <cstdint>
#include <initializer_list>

namespace ferlune {

// A set of cases of a small enumeration, kept as a bit mask: copying it never allocates, which matters
// because engine contexts are built for every contact frame.
template <typename E> class EnumSet {
    static_assert(caseCount<E>() <= 64, "EnumSet holds at most 64 cases");

public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> cases) {
        for (E e : cases) {
            insert(e);
        }
    }

    static constexpr EnumSet all() {
        EnumSet set;
        for (E e : allCases<E>()) {
            set.insert(e);
        }
        return set;
    }

    constexpr bool contains(E e) const { return (bits_ & bit(e)) != 0; }
    constexpr void insert(E e) { bits_ |= bit(e); }
    constexpr void erase(E e) { bits_ &= ~bit(e); }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::size_t size() const { return static_cast<std::size_t>(__builtin_popcountll(bits_)); }

    // The members in declaration order.
    template <typename Fn> constexpr void forEach(Fn&& fn) const {
        for (E e : allCases<E>()) {
            if (contains(e)) {
                fn(e);
            }
        }
    }

    friend constexpr bool operator==(EnumSet, EnumSet) = default;

private:
    static constexpr std::uint64_t bit(E e) { return std::uint64_t{1} << indexOf(e); }
    std::uint64_t bits_ = 0;
};

} // namespace ferlune
