#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class PulseWatch;

// The one connection to the sound server (PulseAudio, or PipeWire's pulse server) through libpulse, shared by the
// output volume, the microphones, the outputs, call detection and per-application volume. It is meant for the
// audio queue: every request waits there for its answer, at most requestTimeout, so a hung server costs one
// deadline per request and never the caller's life. The connection is made on first use and made again after the
// server went away. A lock makes stray calls from another thread take turns rather than corrupt the context.
//
// Volumes are raw per-channel values, where fullVolume is the channel's nominal 100 %.
class PulseConnection {
public:
    static constexpr double requestTimeout = 0.5;
    // A deadline for the lists, stream writes and handshake of a connection that may wait: a server mixing a crowd
    // of streams under load lists them in well over a second (1.4–1.8 s with 200 playing streams at 90 % CPU);
    // most single requests still answer in milliseconds, but a loaded PipeWire now and then takes more than
    // requestTimeout to confirm a stream's volume or to finish a new client's handshake.
    static constexpr double slowListTimeout = 4.0;
    static constexpr std::uint32_t fullVolume = 0x10000U;
    static constexpr std::uint32_t noIndex = 0xffffffffU;

    using Properties = std::map<std::string, std::string>;

    struct ServerInfo {
        std::string defaultSink;
        std::string defaultSource;
        // "pulseaudio", or "PulseAudio (on PipeWire 0.3.65)" and the like.
        std::string serverName;
    };
    // One entry of the server's stream-restore memory.
    struct RestoreEntry {
        std::string key;
        // Empty: no device chosen.
        std::string device;
        bool muted = false;
        // Empty: the entry holds no volume.
        std::vector<std::uint32_t> volume;
        // The text form of the channel map of `volume`, empty with no volume.
        std::string channelMap;
    };
    struct Sink {
        std::uint32_t index = 0;
        std::string name;
        std::string description;
        Properties properties;
        std::vector<std::uint32_t> volume;
        bool muted = false;
        bool hasPorts = false;
        // Whether the active port reports that nothing is plugged into it.
        bool activePortUnavailable = false;
        std::string activePortName;
    };
    struct Source {
        std::uint32_t index = 0;
        std::string name;
        std::string description;
        Properties properties;
        std::vector<std::uint32_t> volume;
        bool muted = false;
        // The sink this source monitors; noIndex for a real input.
        std::uint32_t monitorOfSink = noIndex;
    };
    // A playback stream (sink input).
    struct SinkInput {
        std::uint32_t index = 0;
        std::uint32_t sink = noIndex;
        Properties properties;
        std::vector<std::uint32_t> volume;
        bool corked = false;
        bool muted = false;
    };
    // A recording stream (source output).
    struct SourceOutput {
        std::uint32_t index = 0;
        std::uint32_t source = noIndex;
        Properties properties;
        bool corked = false;
    };

    // `clientName` is how the server lists this client; `server` an address such as "unix:/path", or none for
    // the one PULSE_SERVER and the client configuration name; `listTimeout` the deadline of a list request, a
    // stream volume change and the handshake (a queue of its own may wait longer than requestTimeout for them).
    explicit PulseConnection(std::string clientName = "Ferlune", std::optional<std::string> server = std::nullopt,
                             double listTimeout = requestTimeout);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Whether the server answers; connects when needed.
    bool reachable();
    // Closes the request connection until the next request; the watch is left as it is.
    void close();

    // What the last exchange with the server, or the last try to connect, found. Any thread.
    enum class Reach : std::uint8_t {
        answered,
        // Nobody listens where the server would be, or the connection broke.
        noServer,
        // The server took the connection or the request but did not answer in time.
        noAnswer,
    };
    Reach reach() const { return reach_.load(); }

    std::optional<ServerInfo> serverInfo();
    // None when the server cannot be asked; a sink that does not exist is none too.
    std::optional<Sink> sink(const std::string& name);
    std::optional<std::vector<Sink>> sinks();
    std::optional<std::vector<Source>> sources();
    std::optional<std::vector<SinkInput>> sinkInputs();
    std::optional<std::vector<SourceOutput>> sourceOutputs();

    // Every setter answers whether the server confirmed the change. A volume with fewer channels than the device
    // has is refused by the server.
    bool setSinkVolume(std::uint32_t sink, const std::vector<std::uint32_t>& volume);
    // The volume and, when given, the mute of a sink in one exchange with the server: both requests go out
    // before the answers are awaited. True when the server confirmed every change.
    bool setSinkVolumeAndMute(std::uint32_t sink, const std::vector<std::uint32_t>& volume, std::optional<bool> muted);
    bool setSinkMute(std::uint32_t sink, bool muted);
    // The same change, sent for a caller that must never wait on the server: the requests go out (written to the
    // server's socket as far as it takes them without blocking) and their answer is left for confirmSent(), on the
    // connection's queue. False, and nothing sent, when that cannot be done at once: the connection is in use on
    // another thread, not connected yet, or still waits for the answer to an earlier change sent this way. Any
    // thread.
    bool sendSinkVolumeAndMute(std::uint32_t sink, const std::vector<std::uint32_t>& volume, std::optional<bool> muted);
    // Waits for the answer to the change sendSinkVolumeAndMute sent, within the request deadline from when it was
    // sent: true when the server confirmed all of it; false when it refused, did not answer in time, the connection
    // was made again meanwhile, or nothing was sent.
    bool confirmSent();
    bool setSourceVolume(const std::string& source, const std::vector<std::uint32_t>& volume);
    bool setSourceMute(const std::string& source, bool muted);
    bool setDefaultSink(const std::string& sink);
    // A stream's volume, within the list deadline when that is longer.
    bool setSinkInputVolume(std::uint32_t input, const std::vector<std::uint32_t>& volume);
    // Several streams' volumes in one exchange: every request goes out before the answers are awaited, within one
    // deadline (the list deadline, when longer). Whether the server confirmed each, in order.
    std::vector<bool>
    setSinkInputVolumes(const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& changes);
    // The server's stream-restore entries (keyed by a stream's "module-stream-restore.id"), within the list
    // deadline; none when the server keeps no such memory or it cannot be read. Writes and deletes of entries wait
    // as long as stream writes do.
    std::optional<std::vector<RestoreEntry>> restoreEntries();
    // Replaces one entry with exactly `entry` (its device, its mute, its volume per channel).
    bool writeRestoreEntry(const RestoreEntry& entry);
    bool deleteRestoreEntry(const std::string& key);

    // The server's change events, on a connection of their own, started on first use. Any thread.
    PulseWatch& watch();
    // Exchanges with the server so far (a request and its answer), for the tests and the benchmarks.
    std::uint64_t exchanges() const { return exchanges_.load(); }

    // The mean of a raw volume, 0 for no channels.
    static std::uint32_t average(const std::vector<std::uint32_t>& volume);

    class Context;

private:
    struct Sent;

    // The live context, connecting when there is none or it broke; null when the server cannot be reached or has
    // not finished the handshake yet (the next call goes on with it).
    Context* context();
    // Every item of one kind, `start` being libpulse's list request for it; nothing when the server cannot be had.
    template <typename Info, typename Item, Item (*convert)(const Info&), typename Start>
    std::optional<std::vector<Item>> listAll(Start start);
    // One change, `start` making libpulse's request for it with the success callback and its data given; true
    // when the server confirmed it.
    template <typename Start> bool confirmed(Start start, double timeout = requestTimeout);
    // How long the lists, the stream writes and the handshake of this connection may take.
    double longWait() const { return std::max(requestTimeout, listTimeout_); }

    std::mutex lock_;
    std::string clientName_;
    std::optional<std::string> server_;
    double listTimeout_;
    std::unique_ptr<Context> context_;
    // The change sendSinkVolumeAndMute sent, until confirmSent() takes its answer. Kept here, under lock_, so that
    // whoever drives the connection meanwhile may deliver its answer.
    std::unique_ptr<Sent> sent_;
    std::atomic<std::uint64_t> exchanges_{0};
    std::atomic<Reach> reach_{Reach::answered};
    std::mutex watchLock_;
    std::unique_ptr<PulseWatch> watch_;
};

} // namespace ferlune
