#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

namespace ferlune {

// Every stored enumeration specialises EnumNames with one table of `{E::x, "x"}` rows, one per case in declaration
// order. JSON writing, parsing and allCases all go through that table, so they can never drift apart. Cases are
// numbered 0, 1, 2 ... in declaration order; the table index is the case's index.
template <typename E> struct EnumRow {
    E value;
    std::string_view name;
};

template <typename E> struct EnumNames;

template <typename E> constexpr std::size_t indexOf(E value) {
    return static_cast<std::size_t>(value);
}

namespace detail {

// Whether V is one of E's declared cases. GCC and Clang spell a template argument that names a case by its name
// ("V = Corner::topLeft") and any other value as a cast ("V = (Corner)4").
template <typename E, E V> constexpr bool isDeclaredCase() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::size_t equals = signature.rfind('=');
    static_assert(equals != std::string_view::npos, "the compiler spells template arguments differently");
    return signature.substr(equals + 1).find('(') == std::string_view::npos;
}

// Whether the values 0 ... N-1 are all declared cases and N is none: E has exactly N cases.
template <typename E, std::size_t... I> constexpr bool hasExactlyTheseCases(std::index_sequence<I...>) {
    return (isDeclaredCase<E, static_cast<E>(I)>() && ...) && !isDeclaredCase<E, static_cast<E>(sizeof...(I))>();
}

} // namespace detail

// Whether a table of rows, one per case, holds every case of E with row i holding case i. `caseOf` names the
// member that holds a row's case. Tables keyed by a case state this in a static_assert beside them, so that a case
// added, moved or removed without its row fails to compile instead of reading the wrong row or past the end.
template <typename Row, typename E, std::size_t N>
constexpr bool holdsEveryCaseInOrder(const std::array<Row, N>& rows, E Row::*caseOf) {
    for (std::size_t i = 0; i < N; ++i) {
        if (indexOf(rows[i].*caseOf) != i) {
            return false;
        }
    }
    return detail::hasExactlyTheseCases<E>(std::make_index_sequence<N>());
}

template <typename E> constexpr const auto& rowsOf() {
    static_assert(holdsEveryCaseInOrder(EnumNames<E>::rows, &EnumRow<E>::value),
                  "EnumNames rows must list every case, row i holding case i");
    return EnumNames<E>::rows;
}

template <typename E> constexpr std::size_t caseCount() {
    return rowsOf<E>().size();
}

template <typename E> constexpr std::string_view rawValue(E value) {
    return rowsOf<E>()[indexOf(value)].name;
}

// The case whose raw value equals `text` exactly (case-sensitive, no trimming).
template <typename E> constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (const EnumRow<E>& row : rowsOf<E>()) {
        if (row.name == text) {
            return row.value;
        }
    }
    return std::nullopt;
}

template <typename E> constexpr std::array<E, caseCount<E>()> allCases() {
    std::array<E, caseCount<E>()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i] = rowsOf<E>()[i].value;
    }
    return cases;
}

// Test frameworks print a case by its raw value ("volume") rather than as a number; GoogleTest finds this by the
// enumeration's namespace.
template <typename E>
requires requires {
    EnumNames<E>::rows;
}
void PrintTo(const E& value, std::ostream* out) {
    if (indexOf(value) < caseCount<E>()) {
        *out << rawValue(value);
    } else {
        *out << "(unknown case " << indexOf(value) << ")";
    }
}

} // namespace ferlune
