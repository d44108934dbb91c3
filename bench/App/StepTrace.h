#pragma once

#include <cstdint>
#include <ctime>

namespace ferlune::bench {

// Nanoseconds of CLOCK_MONOTONIC, the clock every step of the pipeline is stamped with.
using Nanos = std::int64_t;

inline Nanos monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<Nanos>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// What a piece of work knows of the frame that led to it. The replayed source starts it as it hands a frame to
// the touch input; TracingExecutor carries it with every task queued from there and stamps each queue the first
// time the work reaches it. 0: not (yet) reached.
struct StepTrace {
    std::int64_t frame = -1;
    Nanos frameAt = 0;
    Nanos touchAt = 0;
    Nanos mainAt = 0;
    // When the work that first reached the main queue was queued there.
    Nanos mainQueuedAt = 0;
    Nanos audioAt = 0;

    bool traced() const { return frame >= 0; }
};

// The trace of the work running on this thread now; untraced outside of work led to by a frame.
inline thread_local StepTrace currentTrace;

} // namespace ferlune::bench
