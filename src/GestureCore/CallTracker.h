#pragma once

#include <optional>

namespace ferlune {

// Turns repeated answers to "is the microphone in use?" into call start and end, each after a delay during which
// the answer must keep differing from the verdict. Times are seconds of the monotonic clock.
struct CallTracker {
    static constexpr double startDelay = 2; // seconds of use before a call starts
    static constexpr double endDelay = 5;   // seconds without use before a call ends

    bool inCall = false;
    std::optional<double> pendingSince; // when the answer first differed from inCall, while it keeps differing

    CallTracker() = default;
    explicit CallTracker(bool inCall_) : inCall(inCall_) {}

    // The new verdict when it changed with this answer, else none. An answer equal to the verdict restarts the
    // delay; an elapsed time that is negative or not a number never reaches it.
    std::optional<bool> update(bool micInUse, double now);

    friend bool operator==(const CallTracker&, const CallTracker&) = default;
};

} // namespace ferlune
