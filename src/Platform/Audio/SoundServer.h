#pragma once

#include "Platform/Concurrency/Published.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The sound server as the microphone, output, call and per-application volume services see it: devices and
// streams with their properties, and the few changes those services make. Levels are 0–1 of a channel's nominal
// full volume, one per channel. Every call runs on the audio queue and may wait there for the server; a list that
// cannot be read is none, a change the server did not confirm is false.
class SoundServer {
public:
    using Properties = std::map<std::string, std::string>;

    // An input (a microphone, a monitor of an output, a virtual source).
    struct Source {
        std::uint32_t index = 0;
        std::string name;
        std::string description;
        Properties properties;
        bool monitor = false;
        bool muted = false;
        std::vector<double> volume;
        friend bool operator==(const Source&, const Source&) = default;
    };
    // An output.
    struct Sink {
        std::uint32_t index = 0;
        std::string name;
        std::string description;
        Properties properties;
        // The active port reports that nothing is plugged in. A sink without ports is always usable.
        bool portUnavailable = false;
        // The active port's name, empty without ports.
        std::string port;
        friend bool operator==(const Sink&, const Sink&) = default;
    };
    // A recording stream: some client reading from a source.
    struct Recorder {
        std::uint32_t index = 0;
        std::uint32_t source = 0;
        Properties properties;
        bool corked = false;
        friend bool operator==(const Recorder&, const Recorder&) = default;
    };
    // A playback stream.
    struct Stream {
        std::uint32_t index = 0;
        Properties properties;
        std::vector<double> volume;
        bool corked = false;
        friend bool operator==(const Stream&, const Stream&) = default;
    };

    virtual ~SoundServer() = default;

    virtual std::optional<std::vector<Source>> sources() = 0;
    // In the server's index order.
    virtual std::optional<std::vector<Sink>> sinks() = 0;
    // The name of the default output; none when it cannot be read or names no sink.
    virtual std::optional<std::string> defaultSink() = 0;
    virtual std::optional<std::vector<Recorder>> recorders() = 0;
    virtual std::optional<std::vector<Stream>> streams() = 0;

    // The server's default output; its streams follow it.
    virtual bool setDefaultSink(const std::string& name) = 0;
    virtual bool setSourceMute(const std::string& name, bool muted) = 0;
    // Every channel of the source at `level`.
    virtual bool setSourceVolume(const std::string& name, double level) = 0;
    // Every channel of the stream at `level`, an absolute volume.
    virtual bool setStreamVolume(std::uint32_t index, double level) = 0;
    // The volume the server remembers for the streams of a restore key and gives to their successors.
    virtual bool writeRememberedVolume(const std::string& key, double level) = 0;

    // Calls `changed`, on any thread, after the inputs, the recording streams or the default devices may have
    // changed; none when the server cannot tell, and the caller has to look from time to time. Any thread.
    virtual std::optional<Subscription> watchInputs(std::function<void()> /*changed*/) { return std::nullopt; }
};

} // namespace ferlune
