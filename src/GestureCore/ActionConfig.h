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
    // A kind without its parameter.
    explicit ActionConfig(ActionKind kind_, bool inverted_ = false) : kind(kind_), inverted(inverted_) {}

    // The kinds that take a parameter, each with it.
    static ActionConfig shortcut(std::string name) {
        ActionConfig config(ActionKind::shortcut);
        config.shortcutName = std::move(name);
        return config;
    }
    static ActionConfig openApp(std::string url) {
        ActionConfig config(ActionKind::openApp);
        config.target = std::move(url);
        return config;
    }
    static ActionConfig customKey(KeyCombo combo) {
        ActionConfig config(ActionKind::customKey);
        config.key = std::move(combo);
        return config;
    }
    static ActionConfig appSwitcher(std::vector<std::string> favourites, bool inverted_ = false) {
        ActionConfig config(ActionKind::appSwitcher, inverted_);
        config.targets = std::move(favourites);
        return config;
    }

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
