#pragma once

#include "Platform/Concurrency/Backoff.h"
#include "PulseConnection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ferlune {

// The sound server's change events, on a libpulse connection of its own that libpulse drives on its own thread,
// asleep while nothing changes. A changed sink is read again and handed over whole, and so is the server's
// information (the default devices) after it changed, so that listeners keep their copies without asking. When the
// server goes away the watch reports it and tries to connect again, ever less often while it stays away (from
// firstRetry up to longestRetry apart), and at once when the server's socket appears in its folder (inotify, on the
// watch's own thread), so that a machine without a sound server stays idle and one that starts later is heard.
//
// Handlers run on the watch's thread, one event at a time, in the order they were added; they must return quickly
// and never wait for the sound server there.
class PulseWatch {
public:
    static constexpr double firstRetry = 0.5;
    static constexpr double longestRetry = 30;

    enum class Facility : std::uint8_t { sink, source, sinkInput, sourceOutput, server };
    struct Event {
        enum class Kind : std::uint8_t {
            // The watch is (again) listening: anything may have changed while it was not.
            connected,
            // The server went away; nothing is reported until `connected`.
            disconnected,
            changed,
            removed,
        };
        Kind kind = Kind::changed;
        Facility facility = Facility::server;
        std::uint32_t index = PulseConnection::noIndex;
        // With a changed sink: the sink as it is now.
        std::optional<PulseConnection::Sink> sink;
        // With a changed server: its information now.
        std::optional<PulseConnection::ServerInfo> server;
        // With a changed playback stream: it is new.
        bool added = false;
    };
    using Handler = std::function<void(const Event&)>;
    // Which facilities a handler hears of, as bits: the server sends only what some handler wants, so that a
    // change nobody listens for (a playing stream's, many a second on PipeWire) wakes nothing. Every handler hears
    // `connected` and `disconnected`.
    using Facilities = std::uint8_t;
    static constexpr Facilities facility(Facility f) { return static_cast<Facilities>(1U << static_cast<unsigned>(f)); }
    static constexpr Facilities allFacilities = 0x1f;

    // `retries` says how long to wait before each attempt to connect again.
    PulseWatch(std::string clientName, std::optional<std::string> server,
               Backoff retries = Backoff(firstRetry, longestRetry));
    ~PulseWatch();
    PulseWatch(const PulseWatch&) = delete;
    PulseWatch& operator=(const PulseWatch&) = delete;

    // Whether the watch could start its thread at all.
    bool started() const;
    // Whether events flow now.
    bool listening() const;

    // Returns a key for remove(). A handler added while the watch listens gets no `connected` of its own.
    int add(Handler handler, Facilities facilities = allFacilities);
    // After it returns the handler is never called again, unless called from a handler itself.
    void remove(int key);

    class Loop;

private:
    std::unique_ptr<Loop> loop_;
};

} // namespace ferlune
