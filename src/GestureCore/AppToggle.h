#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferlune {

// The rule of the openApp corner: a double tap brings the application forward; a second one while it is in front
// goes back to the application used before it, or hides it when there is none. Applications are named in one
// form by the caller and compared as plain strings.
namespace AppToggle {

struct Decision {
    enum class Kind { goBack, bringForward, hide };

    Kind kind = Kind::bringForward;
    std::string previous; // goBack: the application to return to; empty otherwise

    static Decision goBack(std::string app) { return {Kind::goBack, std::move(app)}; }
    static Decision bringForward() { return {Kind::bringForward, {}}; }
    static Decision hide() { return {Kind::hide, {}}; }

    friend bool operator==(const Decision&, const Decision&) = default;
};

Decision decide(std::string_view target, std::optional<std::string_view> frontmost,
                std::optional<std::string_view> previous);

} // namespace AppToggle

} // namespace ferlune
