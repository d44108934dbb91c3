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

bool PulseOutputVolume::setLevel(double level) {
    const auto sink = connection_.sink(defaultSink);
    if (!sink || sink->volume.empty()) {
        return false;
    }
    const auto raw = static_cast<std::uint32_t>(std::lround(std::clamp(level, 0.0, 1.0) * PulseConnection::fullVolume));
    return connection_.setSinkVolume(sink->index, std::vector<std::uint32_t>(sink->volume.size(), raw));
}

bool PulseOutputVolume::setMuted(bool muted) {
    const auto sink = connection_.sink(defaultSink);
    return sink && connection_.setSinkMute(sink->index, muted);
}

} // namespace ferlune
