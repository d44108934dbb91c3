#include "StepLog.h"

#include <cmath>

namespace ferlune::bench {

namespace {

// Sink volumes travel as 1/65536ths: a level read back differs from the one set by less than this.
constexpr double levelTolerance = 0.0005;

} // namespace

std::int64_t StepLog::frame() {
    const std::lock_guard lock(mutex_);
    frames_.push_back({0, 0, 0});
    return static_cast<std::int64_t>(frames_.size()) - 1;
}

void StepLog::touchTask(const StepTrace& trace, Nanos start, Nanos end) {
    const std::lock_guard lock(mutex_);
    if (trace.frame >= 0 && static_cast<std::size_t>(trace.frame) < frames_.size()) {
        Frame& frame = frames_[static_cast<std::size_t>(trace.frame)];
        frame.at = trace.frameAt;
        if (frame.touchStart == 0) {
            frame.touchStart = start;
        }
        frame.touchEnd = end;
    }
}

std::size_t StepLog::volumeRequest(const StepTrace& trace, double level, Nanos start) {
    const std::lock_guard lock(mutex_);
    volume_.push_back({trace, level, start, 0, false, 0, 0, 0});
    return volume_.size() - 1;
}

void StepLog::volumeAnswered(std::size_t step, Nanos at, bool ok) {
    const std::lock_guard lock(mutex_);
    volume_[step].answeredAt = at;
    volume_[step].ok = ok;
}

void StepLog::confirmed(double level, Nanos at) {
    const std::lock_guard lock(mutex_);
    // The server merges change events that follow each other closely, and the level read after one may already
    // be a later step's: the newest step at that level confirms it and every step before it still waiting.
    for (auto step = volume_.rbegin(); step != volume_.rend(); ++step) {
        if (step->confirmedAt == 0 && step->requestAt <= at && std::abs(step->level - level) < levelTolerance) {
            for (auto earlier = step; earlier != volume_.rend() && earlier->confirmedAt == 0; ++earlier) {
                earlier->confirmedAt = at;
            }
            return;
        }
    }
}

void StepLog::hudContent(const StepTrace& trace, Nanos at) {
    const std::lock_guard lock(mutex_);
    for (VolumeStep& step : volume_) {
        // Content shown by work a frame led to covers the steps of that frame and the ones before; content set
        // later by a timer of the display's own covers every step answered by then.
        const bool covered =
            trace.traced() ? step.trace.frame <= trace.frame : step.answeredAt != 0 && step.answeredAt <= at;
        if (step.contentAt == 0 && covered) {
            step.contentAt = at;
        }
    }
}

void StepLog::painted(Nanos at) {
    const std::lock_guard lock(mutex_);
    for (VolumeStep& step : volume_) {
        if (step.contentAt != 0 && step.paintedAt == 0) {
            step.paintedAt = at;
        }
    }
}

void StepLog::keyDown(Nanos at) {
    const std::lock_guard lock(mutex_);
    keyDownAt_ = at;
}

void StepLog::keyUp(const StepTrace& trace, Nanos flushedAt) {
    const std::lock_guard lock(mutex_);
    keys_.push_back({trace, keyDownAt_, flushedAt});
}

std::vector<StepLog::Frame> StepLog::frames() const {
    const std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<StepLog::VolumeStep> StepLog::volumeSteps() const {
    const std::lock_guard lock(mutex_);
    return volume_;
}

std::vector<StepLog::KeyStep> StepLog::keyPresses() const {
    const std::lock_guard lock(mutex_);
    return keys_;
}

std::size_t StepLog::effects() const {
    const std::lock_guard lock(mutex_);
    return volume_.size() + keys_.size();
}

} // namespace ferlune::bench
