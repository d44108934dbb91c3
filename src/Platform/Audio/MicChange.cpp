#include "MicChange.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ferlune {

std::string MicChange::encode(const std::vector<MicChange>& changes) {
    auto list = nlohmann::json::array();
    for (const auto& change : changes) {
        nlohmann::json item = {{"uid", change.uid},
                               {"element", change.element},
                               {"usesMute", change.usesMute},
                               {"previousVolume", change.previousVolume}};
        if (!change.channelVolumes.empty()) {
            item["channelVolumes"] = change.channelVolumes;
        }
        if (change.openOnReturn) {
            item["openOnReturn"] = true;
        }
        list.push_back(std::move(item));
    }
    return list.dump();
}

std::optional<std::vector<MicChange>> MicChange::decode(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_array()) {
        return std::nullopt;
    }
    std::vector<MicChange> changes;
    for (const auto& item : json) {
        if (!item.is_object()) {
            return std::nullopt;
        }
        const auto uid = item.find("uid");
        const auto element = item.find("element");
        const auto usesMute = item.find("usesMute");
        const auto previous = item.find("previousVolume");
        if (uid == item.end() || !uid->is_string() || element == item.end() || !element->is_number_unsigned() ||
            usesMute == item.end() || !usesMute->is_boolean() || previous == item.end() || !previous->is_number()) {
            return std::nullopt;
        }
        const auto index = element->get<std::uint64_t>();
        if (index > UINT32_MAX) {
            return std::nullopt;
        }
        std::vector<float> channels;
        const auto channelVolumes = item.find("channelVolumes");
        if (channelVolumes != item.end() && channelVolumes->is_array() &&
            std::all_of(channelVolumes->begin(), channelVolumes->end(), [](const auto& v) { return v.is_number(); })) {
            channels = channelVolumes->get<std::vector<float>>();
        }
        const auto openOnReturn = item.find("openOnReturn");
        changes.push_back({uid->get<std::string>(), static_cast<std::uint32_t>(index), usesMute->get<bool>(),
                           previous->get<float>(), std::move(channels),
                           openOnReturn != item.end() && openOnReturn->is_boolean() && openOnReturn->get<bool>()});
    }
    return changes;
}

} // namespace ferlune
