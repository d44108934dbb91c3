#pragma once

#include "Platform/Audio/SoundServerState.h"
#include "Platform/Concurrency/Published.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class AudioDevices;

// The sound server as the microphone, output, call and per-application volume services see it: devices and
// streams with their properties, and the few changes those services make. Levels are 0–1 of a channel's nominal
// full volume, one per channel. Every call runs on the audio queue and may wait there for the server; a list that
// cannot be read is none, a change the server did not confirm is false.
class SoundServer {
public:
    using Properties = std::map<std::string, std::string>;

    // What a change of a source takes. Only `AudioDevices` makes one: it owns the microphones' state (the record
    // of what the program muted), so no other path changes a microphone behind it.
    class SourceKey {
        friend class AudioDevices;
        SourceKey() = default;
    };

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
        // False until the server has linked the stream to an output: PipeWire lists a new stream at 0 % until then.
        bool linked = true;
        bool muted = false;
        friend bool operator==(const Stream&, const Stream&) = default;
    };

    // What the server remembers for the streams of one restore key and gives to their successors: PulseAudio's
    // stream-restore entry, or what WirePlumber keeps for the key.
    struct Remembered {
        std::string key;
        // The output the user chose for these streams; empty for the default.
        std::string device;
        bool muted = false;
        // Empty: the entry holds no volume, and a new stream keeps its own.
        std::vector<double> volume;
        // The channels `volume` is for, in the server's text form ("front-left,front-right"); empty with no volume.
        std::string channelMap;
        friend bool operator==(const Remembered&, const Remembered&) = default;
    };
    // Who remembers stream levels across a stream's end.
    enum class StreamMemory : std::uint8_t {
        // Nobody: a new stream starts at full volume.
        none,
        // The server, with entries a client reads and writes (PulseAudio's module-stream-restore).
        readable,
        // A session manager of its own (PipeWire's WirePlumber), which keeps a stream's last level and shows
        // clients nothing, but takes a write of a key's entry: without a device it keeps the output it chose; the
        // mute it is given replaces its own.
        sessionManager,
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
    virtual bool setSourceMute(SourceKey key, const std::string& name, bool muted) = 0;
    // One level per channel, as many as the source has (a single level is given to every channel).
    virtual bool setSourceVolume(SourceKey key, const std::string& name, const std::vector<double>& volume) = 0;
    // One level per channel of the stream, as many as its listing showed (a single level goes to every channel);
    // an absolute volume. One request: the stream is not looked up first.
    virtual bool setStreamVolume(std::uint32_t index, const std::vector<double>& volume) = 0;
    // Several streams' volumes; whether the server confirmed each, in order. By default one request after another;
    // a server that can takes them in one exchange.
    struct StreamVolume {
        std::uint32_t index = 0;
        std::vector<double> volume;
    };
    virtual std::vector<bool> setStreamVolumes(const std::vector<StreamVolume>& changes) {
        std::vector<bool> confirmed;
        confirmed.reserve(changes.size());
        for (const auto& change : changes) {
            confirmed.push_back(setStreamVolume(change.index, change.volume));
        }
        return confirmed;
    }

    virtual StreamMemory streamMemory() = 0;
    // The server's entries (with StreamMemory::readable); none when they cannot be read.
    virtual std::optional<std::vector<Remembered>> remembered() = 0;
    // Replaces the entry of `entry.key` with exactly `entry` (a session manager keeps its output when `entry`
    // names none).
    virtual bool writeRemembered(const Remembered& entry) = 0;
    // Removes the entry of `key`, so that the next stream starts as if none had been before.
    virtual bool forgetRemembered(const std::string& key) = 0;

    // The server's state now, from a look at its outputs: asked after a list came back none or a change was
    // refused, why.
    virtual SoundServerState state() {
        const auto outputs = sinks();
        if (!outputs) {
            return SoundServerState::noServer;
        }
        return outputs->empty() ? SoundServerState::noOutput : SoundServerState::ready;
    }

    // Calls `changed`, on any thread, after the inputs, the recording streams or the default devices may have
    // changed; none when the server cannot tell, and the caller has to look from time to time. Any thread.
    virtual std::optional<Subscription> watchInputs(std::function<void()> /*changed*/) { return std::nullopt; }
    // Calls `appeared`, on any thread, after a playback stream appeared, and after the server came back (anything
    // may have appeared meanwhile); none when the server cannot tell. Any thread.
    virtual std::optional<Subscription> watchStreams(std::function<void()> /*appeared*/) { return std::nullopt; }
    // Nothing will be asked for a while: a connection kept for requests may close (the next request opens it
    // again). Reports already asked for go on.
    virtual void rest() {}
};

} // namespace ferlune
