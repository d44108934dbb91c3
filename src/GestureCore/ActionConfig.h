#pragma once

#include "ActionKind.h"
#include "KeyCombo.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// What one slot does: a kind, the parameters some kinds need and the direction switch of edge actions.
// Equality covers every field, so an absent parameter differs from an empty one and a leftover parameter of
// another kind still counts.
struct ActionConfig {
    ActionKind kind = ActionKind::none;
    bool inverted = false;                           // reverses every step of an edge action
    std::optional<std::string> shortcutName;         // shortcut: the name of the shortcut to run
    std::optional<std::string> target;               // openApp: URL of the application (file URL of its desktop entry)
    std::optional<KeyCombo> key;                     // customKey: the combination to post
    std::optional<std::vector<std::string>> targets; // appSwitcher: URLs of the favourite applications, in order

    ActionConfig() = default;
    explicit ActionConfig(ActionKind kind_, bool inverted_ = false, std::optional<std::string> shortcutName_ = {},
                          std::optional<std::string> target_ = {}, std::optional<KeyCombo> key_ = {},
                          std::optional<std::vector<std::string>> targets_ = {})
        : kind(kind_), inverted(inverted_), shortcutName(std::move(shortcutName_)), target(std::move(target_)),
          key(std::move(key_)), targets(std::move(targets_)) {}

    static const ActionConfig& none();
    static const ActionConfig& asUsual();

    // Whether performing it does something. A string counts as empty only when it has no characters at all.
    bool isActive() const;

    // Fails only when `value` is not an object; every key is read on its own and nothing is sanitised.
    static std::optional<ActionConfig> fromJson(const nlohmann::json& value);
    // `kind` and `inverted` always, each parameter only when present.
    nlohmann::json toJson() const;

    friend bool operator==(const ActionConfig&, const ActionConfig&) = default;
};

} // namespace ferlune

template <> struct std::hash<ferlune::ActionConfig> {
    std::size_t operator()(const ferlune::ActionConfig& config) const noexcept;
};
