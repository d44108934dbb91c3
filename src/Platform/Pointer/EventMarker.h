#pragma once

#include "Platform/Concurrency/Clock.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace ferlune {

// Tells the program's own posted input apart from the user's. X11 events carry no user data, so an event counts
// as marked when it came through the XTEST device and matches something this record says we posted a moment ago.
// Each record is used up by the one event it stands for. Thread-safe.
class EventMarker {
public:
    enum class Kind : std::uint8_t { keyDown, keyUp, buttonDown, buttonUp };

    // A record the server has not echoed back in this time is stale (the event was lost or went elsewhere).
    static constexpr double lifetime = 2.0;

    explicit EventMarker(const Clock& clock) : clock_(clock) {}

    // `code` is the X keycode or the X button number.
    void notePosted(Kind kind, int code);
    // Whether an event from the XTEST device is one we posted; uses up its record.
    bool consume(Kind kind, int code);

private:
    struct Record {
        Kind kind;
        int code;
        double time;
    };
    const Clock& clock_;
    std::mutex mutex_;
    std::vector<Record> records_;
};

} // namespace ferlune
