/*
 * Writes lowering entries to a JSON array and reads them back. Encoding writes every field, with
 * saved as null when it is absent. Decoding skips, rather than fails on, any item that is
 * malformed, has an empty key, or repeats an earlier key and app pair. It also accepts records
 * without keyLevel, keyMuted or savedKnown. Levels are clamped to 0 ... 1 when read, and a bare
 * number is read as a one-channel level.
 */
#include "LoweringRecord.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ferlune {

namespace {

// Accepts a number or a non-empty array of numbers; anything else, including an empty array, gives
// nullopt. For example, [1.4, 0.3] gives {1, 0.3}.
std::optional<std::vector<double>> levelsFrom(const nlohmann::json& value) {
    if (value.is_number()) {
        return std::vector<double>{std::clamp(value.get<double>(), 0.0, 1.0)};
    }
    if (!value.is_array() || value.empty() ||
        !std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_number(); })) {
        return std::nullopt;
    }
    std::vector<double> levels;
    for (const auto& v : value) {
        levels.push_back(std::clamp(v.get<double>(), 0.0, 1.0));
    }
    return levels;
}

nlohmann::json jsonOf(const SoundServer::Remembered& entry) {
    return {
        {"device", entry.device}, {"muted", entry.muted}, {"volume", entry.volume}, {"channelMap", entry.channelMap}};
}

// Every field must be present with its type. An empty volume array, which levelsFrom rejects, is
// let through separately and kept as no channels.
std::optional<SoundServer::Remembered> rememberedFrom(const std::string& key, const nlohmann::json& value) {
    if (!value.is_object() || !value.contains("device") || !value["device"].is_string() || !value.contains("muted") ||
        !value["muted"].is_boolean() || !value.contains("volume") || !value.contains("channelMap") ||
        !value["channelMap"].is_string()) {
        return std::nullopt;
    }
    auto volume = levelsFrom(value["volume"]);
    if (!volume && !(value["volume"].is_array() && value["volume"].empty())) {
        return std::nullopt;
    }
    return SoundServer::Remembered{key, value["device"].get<std::string>(), value["muted"].get<bool>(),
                                   volume.value_or(std::vector<double>{}), value["channelMap"].get<std::string>()};
}

} // namespace

std::string LoweringRecord::encode(const std::vector<Entry>& entries) {
    auto list = nlohmann::json::array();
    for (const auto& entry : entries) {
        nlohmann::json item = {{"key", entry.key},           {"app", entry.app},
                               {"previous", entry.previous}, {"keyLevel", entry.keyLevel},
                               {"keyMuted", entry.keyMuted}, {"savedKnown", entry.savedKnown}};
        item["saved"] = entry.saved ? jsonOf(*entry.saved) : nlohmann::json();
        list.push_back(std::move(item));
    }
    return list.dump();
}

std::vector<LoweringRecord::Entry> LoweringRecord::decode(const std::string& text) {
    // Parses without exceptions: bad text gives a discarded value that is not an array, so the
    // result is empty.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_array()) {
        return {};
    }
    std::vector<Entry> entries;
    for (const auto& item : json) {
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string() || !item.contains("app") ||
            !item["app"].is_string() || !item.contains("previous")) {
            continue;
        }
        auto previous = levelsFrom(item["previous"]);
        const auto key = item["key"].get<std::string>();
        const auto app = item["app"].get<std::string>();
        // The first item for a given key and app pair wins, and later duplicates are dropped.
        if (!previous || key.empty() ||
            std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key && e.app == app; })) {
            continue;
        }
        // A record of an earlier version holds one application per key and no level of the key's own.
        auto keyLevel = item.contains("keyLevel") ? levelsFrom(item["keyLevel"]) : std::nullopt;
        // keyLevel falls back to previous; keyMuted and savedKnown start false and are set only
        // from real booleans.
        Entry entry{key, app, *previous, keyLevel.value_or(*previous), false, false, std::nullopt};
        if (item.contains("keyMuted") && item["keyMuted"].is_boolean()) {
            entry.keyMuted = item["keyMuted"].get<bool>();
        }
        if (item.contains("savedKnown") && item["savedKnown"].is_boolean() && item["savedKnown"].get<bool>()) {
            entry.savedKnown = true;
            // savedKnown with a null or missing saved means the saved entry is known to be absent.
            // A saved value that fails to parse turns savedKnown back off.
            if (item.contains("saved") && !item["saved"].is_null()) {
                entry.saved = rememberedFrom(key, item["saved"]);
                entry.savedKnown = entry.saved.has_value();
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace ferlune
