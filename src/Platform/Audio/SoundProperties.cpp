/*
 * Reads values out of a server property map and does small arithmetic on per-channel volumes. The
 * stream services use these to tell whose a stream is, to compare levels and to bring a remembered
 * volume to a stream's channel count. The restore key is built as the servers build it, so a key
 * computed here matches one the server shows.
 */
#include "SoundProperties.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <utility>

namespace ferlune::sound {

namespace {

// One raw step of the server's volume scale; closer than this counts as the same level.
constexpr double sameLevel = 1.0 / 65536;

} // namespace

std::string property(const SoundServer::Properties& properties, const std::string& key) {
    const auto found = properties.find(key);
    return found != properties.end() ? found->second : std::string();
}

std::optional<std::int64_t> pidOf(const SoundServer::Properties& properties) {
    const std::string text = property(properties, "application.process.id");
    std::int64_t pid = 0;
    // The whole text must parse: "12abc" stops early and fails the end check, and an empty text
    // fails outright.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    // Zero and negative ids count as none.
    if (error != std::errc() || end != text.data() + text.size() || pid < 1) {
        return std::nullopt;
    }
    return pid;
}

double mean(const std::vector<double>& volume) {
    if (volume.empty()) {
        return 0;
    }
    return std::accumulate(volume.begin(), volume.end(), 0.0) / static_cast<double>(volume.size());
}

std::vector<double> fitted(const std::vector<double>& volume, std::size_t channels) {
    if (volume.empty()) {
        // With `channels` 0 this still gives one channel at full level.
        return std::vector<double>(std::max<std::size_t>(channels, 1), 1.0);
    }
    if (volume.size() == channels || channels == 0) {
        return volume;
    }
    // Counts differ, so every channel gets the mean: {0.2, 0.6} fitted to 3 channels gives {0.4,
    // 0.4, 0.4}.
    return std::vector<double>(channels, mean(volume));
}

bool atLevel(const std::vector<double>& volume, double level) {
    // True for an empty volume; the tolerance is strict, so a gap of exactly one raw step is a
    // different level.
    return std::all_of(volume.begin(), volume.end(), [&](double v) { return std::abs(v - level) < sameLevel; });
}

std::string restoreKeyOf(const SoundServer::Properties& properties) {
    // A key the stream already carries wins over any built one.
    if (auto key = property(properties, "module-stream-restore.id"); !key.empty()) {
        return key;
    }
    // First non-empty property wins: with media.role "music" and an application.id, the key is
    // "sink-input-by-media-role:music".
    for (const auto& [name, prefix] : {std::pair{"media.role", "sink-input-by-media-role:"},
                                       std::pair{"application.id", "sink-input-by-application-id:"},
                                       std::pair{"application.name", "sink-input-by-application-name:"},
                                       std::pair{"media.name", "sink-input-by-media-name:"}}) {
        if (auto value = property(properties, name); !value.empty()) {
            return prefix + value;
        }
    }
    // Empty when no property is there; callers skip streams with an empty key.
    return {};
}

} // namespace ferlune::sound
