#include "PulseOutputVolume.h"

#include "Platform/Pulse/PulseConnection.h"

#include <algorithm>
#include <cmath>

namespace ferlune {

namespace {

// The server resolves this name to whatever the default sink is at the moment of the request.
constexpr const char* defaultSink = "@DEFAULT_SINK@";

} // namespace

std::optional<OutputVolume::State> PulseOutputVolume::state() {
    const auto sink = connection_.sink(defaultSink);
    if (!sink) {
        return std::nullopt;
    }
    return State{static_cast<double>(PulseConnection::average(sink->volume)) / PulseConnection::fullVolume,
                 sink->muted};
}

namespace {

// `volume` with its mean moved to `level` (0 ... 1): the channels are scaled together, so the balance between
// them stays, and no channel goes above 100 %. Channels that are all silent are set to the level alike.
std::vector<std::uint32_t> withMean(const std::vector<std::uint32_t>& volume, double level) {
    const double full = PulseConnection::fullVolume;
    const double target = std::clamp(level, 0.0, 1.0) * full;
    double sum = 0;
    std::uint32_t loudest = 0;
    for (const std::uint32_t value : volume) {
        sum += value;
        loudest = std::max(loudest, value);
    }
    const double mean = sum / static_cast<double>(volume.size());
    if (mean <= 0) {
        return std::vector<std::uint32_t>(volume.size(), static_cast<std::uint32_t>(std::lround(target)));
    }
    double factor = target / mean;
    if (loudest * factor > full) {
        factor = full / loudest;
    }
    std::vector<std::uint32_t> result;
    result.reserve(volume.size());
    for (const std::uint32_t value : volume) {
        result.push_back(static_cast<std::uint32_t>(std::lround(value * factor)));
    }
    return result;
}

} // namespace

bool PulseOutputVolume::setLevel(double level) {
    const auto sink = connection_.sink(defaultSink);
    if (!sink || sink->volume.empty()) {
        return false;
    }
    return connection_.setSinkVolume(sink->index, withMean(sink->volume, level));
}

bool PulseOutputVolume::setMuted(bool muted) {
    const auto sink = connection_.sink(defaultSink);
    return sink && connection_.setSinkMute(sink->index, muted);
}

} // namespace ferlune
