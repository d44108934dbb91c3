/*
 * Adapts the libpulse connection to the SoundServer interface. Each list call reads the
 * connection's records and converts them, moving strings out of the raw copy. Each setter turns
 * levels (0 ... 1) into raw channel volumes, where fullVolume is 100 %. Reads give nullopt when
 * the connection's answer fails, and setters pass its bool through. The two watch methods add a
 * filtered callback to the connection's shared watch and return a Subscription that removes it;
 * they refuse while the watch has not started.
 */
#include "PulseSoundServer.h"

#include "PulseServerState.h"

#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Pulse/PulseWatch.h"

#include <algorithm>
#include <cmath>

namespace ferlune {

namespace {

// fullVolume maps to 1.0, and nothing is clamped here, so a channel boosted above fullVolume comes
// out above 1. For example, half of fullVolume gives 0.5.
std::vector<double> levelsOf(const std::vector<std::uint32_t>& raw) {
    std::vector<double> levels;
    levels.reserve(raw.size());
    for (const auto value : raw) {
        levels.push_back(static_cast<double>(value) / PulseConnection::fullVolume);
    }
    return levels;
}

// The level is clamped before scaling and rounded to the nearest step, so 1.5 writes fullVolume
// and -0.2 writes 0.
std::uint32_t rawOf(double level) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(level, 0.0, 1.0) * PulseConnection::fullVolume));
}

// Converts each channel on its own; an empty list stays empty.
std::vector<std::uint32_t> rawOf(const std::vector<double>& levels) {
    std::vector<std::uint32_t> raw;
    raw.reserve(levels.size());
    for (const double level : levels) {
        raw.push_back(rawOf(level));
    }
    return raw;
}

} // namespace

std::optional<std::vector<SoundServer::Source>> PulseSoundServer::sources() {
    auto raw = connection_.sources();
    if (!raw) {
        return std::nullopt;
    }
    std::vector<Source> result;
    result.reserve(raw->size());
    for (auto& source : *raw) {
        // A source counts as a monitor when monitorOfSink names a sink, that is, when it differs
        // from noIndex.
        result.push_back({source.index, std::move(source.name), std::move(source.description),
                          std::move(source.properties), source.monitorOfSink != PulseConnection::noIndex, source.muted,
                          levelsOf(source.volume)});
    }
    return result;
}

SoundServerState PulseSoundServer::state() {
    return pulseServerState(connection_);
}

std::optional<std::vector<SoundServer::Sink>> PulseSoundServer::sinks() {
    auto raw = connection_.sinks();
    if (!raw) {
        return std::nullopt;
    }
    // Sorted by index so the list comes out in index order, whatever order the connection returns
    // it in.
    std::sort(raw->begin(), raw->end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    std::vector<Sink> result;
    result.reserve(raw->size());
    for (auto& sink : *raw) {
        // The active port counts as unavailable only on a sink that has ports at all.
        result.push_back({sink.index, std::move(sink.name), std::move(sink.description), std::move(sink.properties),
                          sink.hasPorts && sink.activePortUnavailable, std::move(sink.activePortName)});
    }
    return result;
}

std::optional<std::string> PulseSoundServer::defaultSink() {
    const auto info = connection_.serverInfo();
    if (!info || info->defaultSink.empty()) {
        return std::nullopt;
    }
    // PipeWire answers "@DEFAULT_SINK@" when its default names no device; only a real sink counts.
    const auto sink = connection_.sink(info->defaultSink);
    if (!sink) {
        return std::nullopt;
    }
    return sink->name;
}

std::optional<std::vector<SoundServer::Recorder>> PulseSoundServer::recorders() {
    auto raw = connection_.sourceOutputs();
    if (!raw) {
        return std::nullopt;
    }
    std::vector<Recorder> result;
    result.reserve(raw->size());
    for (auto& output : *raw) {
        // Each recorder keeps the index of the source it records from and its corked flag.
        result.push_back({output.index, output.source, std::move(output.properties), output.corked});
    }
    return result;
}

std::optional<std::vector<SoundServer::Stream>> PulseSoundServer::streams() {
    auto raw = connection_.sinkInputs();
    if (!raw) {
        return std::nullopt;
    }
    std::vector<Stream> result;
    result.reserve(raw->size());
    for (auto& input : *raw) {
        result.push_back({input.index, std::move(input.properties), levelsOf(input.volume), input.corked,
                          input.sink != PulseConnection::noIndex, input.muted});
    }
    return result;
}

bool PulseSoundServer::setDefaultSink(const std::string& name) {
    return connection_.setDefaultSink(name);
}

bool PulseSoundServer::setSourceMute(SourceKey /*key*/, const std::string& name, bool muted) {
    return connection_.setSourceMute(name, muted);
}

bool PulseSoundServer::setSourceVolume(SourceKey /*key*/, const std::string& name, const std::vector<double>& volume) {
    // A single level is spread over every channel of the named source; a list of several levels
    // goes out as given.
    if (volume.size() == 1) {
        // The server refuses a volume with fewer channels than the source has, so the current one gives the count.
        const auto sources = connection_.sources();
        if (!sources) {
            return false;
        }
        // The source is looked up by name in a fresh list. A missing source, or one with no
        // channels, fails without writing anything.
        const auto found =
            std::find_if(sources->begin(), sources->end(), [&](const auto& s) { return s.name == name; });
        if (found == sources->end() || found->volume.empty()) {
            return false;
        }
        // For example, a two-channel source and level 0.5 give two channels of rawOf(0.5).
        return connection_.setSourceVolume(name,
                                           std::vector<std::uint32_t>(found->volume.size(), rawOf(volume.front())));
    }
    return connection_.setSourceVolume(name, rawOf(volume));
}

bool PulseSoundServer::setStreamVolume(std::uint32_t index, const std::vector<double>& volume) {
    return connection_.setSinkInputVolume(index, rawOf(volume));
}

std::vector<bool> PulseSoundServer::setStreamVolumes(const std::vector<StreamVolume>& changes) {
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> raw;
    raw.reserve(changes.size());
    // All changes are converted first and sent in one call; the per-change results are whatever
    // the connection returns.
    for (const auto& change : changes) {
        raw.emplace_back(change.index, rawOf(change.volume));
    }
    return connection_.setSinkInputVolumes(raw);
}

// There are three outcomes. No server info gives none. A server whose name contains PipeWire gives
// sessionManager without trying to list. Any other server gives readable only when its restore
// entries can be listed.
SoundServer::StreamMemory PulseSoundServer::streamMemory() {
    const auto info = connection_.serverInfo();
    if (!info) {
        return StreamMemory::none;
    }
    // PipeWire's pulse layer answers stream-restore requests but lists nothing, and what it is given goes to its
    // session manager's own records.
    if (info->serverName.find("PipeWire") != std::string::npos) {
        return StreamMemory::sessionManager;
    }
    // The list is read only as a probe, so an empty but readable list still counts as readable.
    return connection_.restoreEntries() ? StreamMemory::readable : StreamMemory::none;
}

std::optional<std::vector<SoundServer::Remembered>> PulseSoundServer::remembered() {
    auto raw = connection_.restoreEntries();
    if (!raw) {
        return std::nullopt;
    }
    std::vector<Remembered> result;
    result.reserve(raw->size());
    for (auto& entry : *raw) {
        // Restore entries keep their raw channel map string; only the volumes are turned into
        // levels.
        result.push_back({std::move(entry.key), std::move(entry.device), entry.muted, levelsOf(entry.volume),
                          std::move(entry.channelMap)});
    }
    return result;
}

bool PulseSoundServer::writeRemembered(const Remembered& entry) {
    return connection_.writeRestoreEntry({entry.key, entry.device, entry.muted, rawOf(entry.volume), entry.channelMap});
}

bool PulseSoundServer::forgetRemembered(const std::string& key) {
    return connection_.deleteRestoreEntry(key);
}

std::optional<Subscription> PulseSoundServer::watchInputs(std::function<void()> changed) {
    PulseWatch& watch = connection_.watch();
    if (!watch.started()) {
        return std::nullopt;
    }
    const int key = watch.add(
        [changed = std::move(changed)](const PulseWatch::Event& event) {
            using Kind = PulseWatch::Event::Kind;
            // Server changes count as well, since a new default source is reported as a server
            // change.
            const bool inputs = event.facility == PulseWatch::Facility::source ||
                                event.facility == PulseWatch::Facility::sourceOutput ||
                                event.facility == PulseWatch::Facility::server;
            // Connected and disconnected events also fire the callback, because anything about the
            // inputs may have changed across them.
            if (inputs || event.kind == Kind::connected || event.kind == Kind::disconnected) {
                changed();
            }
        },
        PulseWatch::facility(PulseWatch::Facility::source) | PulseWatch::facility(PulseWatch::Facility::sourceOutput) |
            PulseWatch::facility(PulseWatch::Facility::server));
    // The subscription holds the watch by reference, so it must not be used after the connection
    // is gone.
    return Subscription([&watch, key] { watch.remove(key); });
}

void PulseSoundServer::rest() {
    // Closes the connection itself, not only this object's use of it.
    connection_.close();
}

std::optional<Subscription> PulseSoundServer::watchStreams(std::function<void()> appeared) {
    PulseWatch& watch = connection_.watch();
    if (!watch.started()) {
        return std::nullopt;
    }
    const int key = watch.add(
        [appeared = std::move(appeared)](const PulseWatch::Event& event) {
            // Fires only for a newly added sink input and after each connect, not when streams
            // change or go away.
            if ((event.facility == PulseWatch::Facility::sinkInput && event.added) ||
                event.kind == PulseWatch::Event::Kind::connected) {
                appeared();
            }
        },
        PulseWatch::facility(PulseWatch::Facility::sinkInput));
    return Subscription([&watch, key] { watch.remove(key); });
}

} // namespace ferlune
