#pragma once

#include "StepTrace.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace ferlune::bench {

// Every timestamp of a run of the frame-to-effect benchmark, written from the threads that make them. Read the
// lists after the run.
class StepLog {
public:
    struct Frame {
        Nanos at = 0;
        // The frame's task on the touch queue.
        Nanos touchStart = 0;
        Nanos touchEnd = 0;
    };
    struct VolumeStep {
        StepTrace trace;
        double level = 0;
        Nanos requestAt = 0;
        // The program's request returned (the server's answer to it, or the connection's deadline).
        Nanos answeredAt = 0;
        bool ok = false;
        // A second client of the server saw the sink at `level`, or at a later step's level.
        Nanos confirmedAt = 0;
        // The on-screen display took the step's content, and then first painted it.
        Nanos contentAt = 0;
        Nanos paintedAt = 0;
    };
    struct KeyStep {
        StepTrace trace;
        Nanos downAt = 0;
        // The key's release was posted and flushed to the X server.
        Nanos flushedAt = 0;
    };

    explicit StepLog(std::size_t expectedFrames) { frames_.reserve(expectedFrames); }

    // A frame about to be written; its time comes with its trace when the touch queue takes it.
    std::int64_t frame();
    void touchTask(const StepTrace& trace, Nanos start, Nanos end);
    // Logged as the request goes out, before its answer: the server's change event may reach the watch first.
    std::size_t volumeRequest(const StepTrace& trace, double level, Nanos start);
    void volumeAnswered(std::size_t step, Nanos at, bool ok);
    void confirmed(double level, Nanos at);
    void hudContent(const StepTrace& trace, Nanos at);
    void painted(Nanos at);
    void keyDown(Nanos at);
    void keyUp(const StepTrace& trace, Nanos flushedAt);

    std::vector<Frame> frames() const;
    std::vector<VolumeStep> volumeSteps() const;
    std::vector<KeyStep> keyPresses() const;
    std::size_t effects() const;

private:
    mutable std::mutex mutex_;
    std::vector<Frame> frames_;
    std::vector<VolumeStep> volume_;
    std::vector<KeyStep> keys_;
    Nanos keyDownAt_ = 0;
};

} // namespace ferlune::bench
