#include "ActionConfig.h"

#include "HashCombine.h"
#include "JsonRead.h"

#include <nlohmann/json.hpp>

namespace ferlune {

const ActionConfig& ActionConfig::none() {
    static const ActionConfig value{};
    return value;
}

const ActionConfig& ActionConfig::asUsual() {
    static const ActionConfig value(ActionKind::asUsual);
    return value;
}

bool ActionConfig::isActive() const {
    switch (facts(kind).parameter) {
    case ActionParameter::none:
        return facts(kind).role != ActionRole::none;
    case ActionParameter::shortcutName:
        return shortcutName && !shortcutName->empty();
    case ActionParameter::target:
        return target && !target->empty();
    case ActionParameter::key:
        return key.has_value();
    case ActionParameter::targets:
        return targets && !targets->empty();
    }
    return true;
}

std::optional<ActionConfig> ActionConfig::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    ActionConfig config;
    config.kind = json::enumCase<ActionKind>(value, "kind").value_or(ActionKind::none);
    config.inverted = json::boolean(value, "inverted").value_or(false);
    config.shortcutName = json::string(value, "shortcutName");
    config.target = json::string(value, "target");
    if (const nlohmann::json* key = json::member(value, "key")) {
        config.key = KeyCombo::fromJson(*key);
    }
    config.targets = json::stringList(json::member(value, "targets"));
    return config;
}

nlohmann::json ActionConfig::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    out["kind"] = std::string(rawValue(kind));
    out["inverted"] = inverted;
    if (shortcutName) {
        out["shortcutName"] = *shortcutName;
    }
    if (target) {
        out["target"] = *target;
    }
    if (key) {
        out["key"] = key->toJson();
    }
    if (targets) {
        out["targets"] = *targets;
    }
    return out;
}

} // namespace ferlune

std::size_t std::hash<ferlune::ActionConfig>::operator()(const ferlune::ActionConfig& config) const noexcept {
    std::size_t seed = 0;
    ferlune::hashCombine(seed, config.kind);
    ferlune::hashCombine(seed, config.inverted);
    ferlune::hashCombine(seed, config.shortcutName);
    ferlune::hashCombine(seed, config.target);
    ferlune::hashCombine(seed, config.key);
    ferlune::hashCombine(seed, config.targets.has_value());
    if (config.targets) {
        for (const auto& t : *config.targets) {
            ferlune::hashCombine(seed, t);
        }
    }
    return seed;
}
