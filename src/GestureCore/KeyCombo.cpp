#include "KeyCombo.h"

#include "HashCombine.h"
#include "JsonRead.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace ferlune {

namespace {

// nlohmann keeps non-negative integers as unsigned, negative ones as signed and anything with a fraction or an
// exponent as a double; a mask is accepted from any of them only when it is a whole, non-negative number that
// fits in 64 bits.
std::optional<std::uint64_t> modifierMask(const nlohmann::json* value) {
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        return value->get_ref<const nlohmann::json::number_unsigned_t&>();
    }
    if (value->is_number_integer()) {
        auto v = value->get_ref<const nlohmann::json::number_integer_t&>();
        return v < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(v));
    }
    double d = value->get_ref<const nlohmann::json::number_float_t&>();
    constexpr double twoTo64 = 18446744073709551616.0;
    if (!std::isfinite(d) || std::trunc(d) != d || d < 0 || d >= twoTo64) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(d);
}

} // namespace

std::optional<KeyCombo> KeyCombo::fromJson(const nlohmann::json& value) {
    auto code = json::wholeNumber(json::member(value, "keyCode"), 0, 65535);
    auto mask = modifierMask(json::member(value, "modifiers"));
    auto text = json::string(value, "display");
    if (!code || !mask || !text) {
        return std::nullopt;
    }
    return KeyCombo{static_cast<std::uint16_t>(*code), *mask, std::move(*text)};
}

nlohmann::json KeyCombo::toJson() const {
    return nlohmann::json{{"keyCode", keyCode}, {"modifiers", modifiers}, {"display", display}};
}

} // namespace ferlune

std::size_t std::hash<ferlune::KeyCombo>::operator()(const ferlune::KeyCombo& combo) const noexcept {
    std::size_t seed = 0;
    ferlune::hashCombine(seed, combo.keyCode);
    ferlune::hashCombine(seed, combo.modifiers);
    ferlune::hashCombine(seed, combo.display);
    return seed;
}
