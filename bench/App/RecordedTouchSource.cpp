/*
 * Replays recorded trackpads by cutting each recording into frames that end at a SYN_REPORT, then
 * writing each frame's raw input_event bytes into one pipe per track from a replay thread, paced
 * by recorded time stretched by the slowdown. readOn() must come before open(), which builds the
 * pipes and an EvdevReader on that queue; play() starts the thread; close() joins it before
 * dropping the reader and write ends. The replay thread and the touch queue share each track's
 * trace array: run() fills a slot and publishes it with a release store to `written`, and take()
 * consumes slots in order with an acquire load. The benchmark's own bookkeeping runs inside
 * uncounted() or on a thread marked as never counted.
 */
#include "RecordedTouchSource.h"

#include "Callgrind.h"

#include "Platform/Touch/Linux/EvdevFrameAssembler.h"
#include "Support/AllocationCounter.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace ferlune::bench {

namespace {

// Sleeps until `deadline` on the monotonic clock.
void sleepUntil(Nanos deadline) {
    // clock_nanosleep returns the error number instead of setting errno, so EINTR is compared to
    // its result. For example, a deadline of 2'500'000'000 becomes tv_sec 2 and tv_nsec
    // 500'000'000.
    timespec at{};
    at.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    at.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

Nanos nanos(double seconds) {
    // Rounds to the nearest nanosecond, so 0.3 s becomes 300'000'000.
    return static_cast<Nanos>(std::llround(seconds * 1e9));
}

} // namespace

RecordedTouchSource::RecordedTouchSource(std::vector<EvdevRecording> recordings, double slowdown)
    : slowdown_(slowdown) {
    for (EvdevRecording& recording : recordings) {
        auto track = std::make_unique<Track>();
        track->recording = std::move(recording);
        // The events cut into frames as the kernel hands them over: everything up to and including a SYN_REPORT.
        EvdevFrameAssembler assembler(track->recording.description);
        Frame frame;
        bool down = false;
        for (const auto& event : track->recording.events) {
            // Only type, code and value are copied, and the event's time stays zero. Events after
            // the last SYN_REPORT never form a frame and are not replayed.
            input_event raw{};
            raw.type = event.type;
            raw.code = event.code;
            raw.value = event.value;
            frame.events.push_back(raw);
            const bool complete = assembler.feed(event.type, event.code, event.value);
            if (event.type == EV_SYN && event.code == SYN_REPORT) {
                frame.time = event.time();
                frame.complete = complete;
                // A landing is a complete frame with contacts that follows one without any. For
                // example, with `down` false and a finger present, the frame lands and `down`
                // becomes true.
                frame.landing = complete && !down && assembler.hasContacts();
                // An incomplete frame, such as one after a SYN_DROPPED, leaves the touch state
                // unchanged.
                down = complete ? assembler.hasContacts() : down;
                track->frames.push_back(std::move(frame));
                frame = Frame{};
            }
        }
        tracks_.push_back(std::move(track));
    }
}

std::optional<std::vector<TouchDeviceCandidate>> RecordedTouchSource::enumerate() {
    std::vector<TouchDeviceCandidate> candidates;
    for (const auto& track : tracks_) {
        candidates.push_back(track->recording.description.candidate(track->recording.node));
    }
    return candidates;
}

std::vector<std::string> RecordedTouchSource::open(const std::vector<TouchDevice>& devices, FrameHandler handler,
                                                   LostHandler lost) {
    // Closing first means that a second open() starts with no thread, reader or pipes left over.
    close();
    handler_ = std::move(handler);
    // Without a queue, no device opens, although the handler is still stored.
    if (queue_ == nullptr) {
        return {};
    }
    // Resting fingers are repeated every few milliseconds of the recording's time, as for a live trackpad.
    reader_ = std::make_unique<EvdevReader>(
        *queue_, [this](const std::string& ref, const RawTouchFrame& frame) { take(ref, frame); }, std::move(lost),
        true, EvdevReader::repeatInterval * slowdown_);
    std::vector<std::string> opened;
    for (const TouchDevice& device : devices) {
        for (auto& track : tracks_) {
            if (device.ref != track->recording.node) {
                continue;
            }
            int fds[2] = {-1, -1};
            // If the pipe cannot be made, that track is skipped without any report.
            if (::pipe2(fds, O_CLOEXEC) != 0) {
                continue;
            }
            FileDescriptor read(fds[0]);
            track->write = FileDescriptor(fds[1]);
            ::fcntl(read.get(), F_SETFL, O_NONBLOCK);
            if (reader_->add(device.ref, std::move(read), track->recording.description)) {
                opened.push_back(device.ref);
            }
        }
    }
    return opened;
}

void RecordedTouchSource::close() {
    // The replay ends first, while the reader still empties the pipes it writes.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    stopping_ = false;
    reader_.reset();
    for (auto& track : tracks_) {
        track->write.reset();
    }
    handler_ = nullptr;
}

// On the touch queue: the program's frame, with the benchmark's trace around it.
void RecordedTouchSource::take(const std::string& ref, const RawTouchFrame& frame) {
    // Frames with no published trace, such as the reader's repeats of resting fingers, keep a
    // default trace.
    StepTrace trace;
    read_.fetch_add(1, std::memory_order_relaxed);
    uncounted([&] {
        for (auto& track : tracks_) {
            // Traces are taken in the order the replay wrote them, and never past `written`.
            if (track->recording.node == ref && track->taken < track->written.load(std::memory_order_acquire)) {
                trace = track->traces[track->taken++];
            }
        }
        trace.touchAt = monotonicNow();
        currentTrace = trace;
    });
    // The handler runs outside uncounted(), so its work counts as the program's.
    handler_(ref, frame);
    uncounted([&] {
        if (hooks_.frameTaken) {
            hooks_.frameTaken(trace, trace.touchAt, monotonicNow());
        }
        currentTrace = {};
    });
}

void RecordedTouchSource::play(int loops, Hooks hooks, double pause) {
    hooks_ = std::move(hooks);
    for (auto& track : tracks_) {
        // There is one slot per frame per loop; a negative loop count leaves no slots.
        track->traces.assign(track->frames.size() * static_cast<std::size_t>(std::max(loops, 0)), StepTrace{});
        track->written = 0;
        track->taken = 0;
    }
    thread_ = std::thread([this, loops, pause] { run(loops, pause); });
}

std::size_t RecordedTouchSource::framesPerLoop() const {
    std::size_t frames = 0;
    for (const auto& track : tracks_) {
        EvdevFrameAssembler assembler(track->recording.description);
        for (const auto& event : track->recording.events) {
            // Counts only frames the assembler completes, so frames after a SYN_DROPPED are left
            // out.
            frames += assembler.feed(event.type, event.code, event.value) ? 1 : 0;
        }
    }
    return frames;
}

std::size_t RecordedTouchSource::strokesPerLoop() const {
    if (tracks_.empty()) {
        return 0;
    }
    // Counts strokes of the first track only, matching the tracks that strokeBoundary reports.
    return static_cast<std::size_t>(std::count_if(tracks_.front()->frames.begin(), tracks_.front()->frames.end(),
                                                  [](const Frame& frame) { return frame.landing; }));
}

void RecordedTouchSource::run(int loops, double pause) {
    // The replay, and the readings its hooks take, are the benchmark's, not the program's.
    neverCounted();
    leaveThreadUncounted();
    threadID_ = static_cast<int>(::syscall(SYS_gettid));
    double first = 0;
    for (const auto& track : tracks_) {
        if (!track->frames.empty()) {
            // A `first` of zero is treated as unset. For example, first frames at 1.2 and 0.8 give
            // 0.8.
            first = std::min(first == 0 ? track->frames.front().time : first, track->frames.front().time);
        }
    }
    std::size_t stroke = 0;
    std::vector<std::size_t> next(tracks_.size());
    for (int loop = 0; loop < loops && !stopping_; ++loop) {
        const Nanos start = monotonicNow();
        std::fill(next.begin(), next.end(), 0);
        for (;;) {
            // The trackpad whose next frame comes first.
            std::size_t chosen = tracks_.size();
            for (std::size_t i = 0; i < tracks_.size(); ++i) {
                if (next[i] < tracks_[i]->frames.size() &&
                    (chosen == tracks_.size() ||
                     tracks_[i]->frames[next[i]].time < tracks_[chosen]->frames[next[chosen]].time)) {
                    chosen = i;
                }
            }
            if (chosen == tracks_.size() || stopping_) {
                break;
            }
            Track& track = *tracks_[chosen];
            const Frame& frame = track.frames[next[chosen]++];
            // For example, a frame at 1.5 with `first` 0.5 and slowdown 2 is written 2 s after the
            // loop's start.
            sleepUntil(start + nanos((frame.time - first) * slowdown_));
            if (chosen == 0 && frame.landing && hooks_.strokeBoundary) {
                hooks_.strokeBoundary(stroke++);
            }
            const std::size_t number = track.written.load(std::memory_order_relaxed);
            // A frame the reader will not complete (after a SYN_DROPPED) has no trace.
            const bool traced = frame.complete && number < track.traces.size();
            // The hook runs before `at` is read, so its cost stays outside the frame's time.
            const std::int64_t frameNumber = traced && hooks_.frameNumber ? hooks_.frameNumber() : 0;
            const Nanos at = monotonicNow();
            if (traced) {
                track.traces[number] = StepTrace{frameNumber, at};
                // The trace is published before the bytes are written, so it is already visible
                // when the reader hands the frame to take().
                track.written.store(number + 1, std::memory_order_release);
            }
            const auto* bytes = reinterpret_cast<const char*>(frame.events.data());
            std::size_t left = frame.events.size() * sizeof(input_event);
            // Partial writes continue from where they stopped. Any error other than EINTR, or a
            // zero write, abandons the rest of the frame.
            while (left > 0) {
                const ssize_t wrote = ::write(track.write.get(), bytes, left);
                if (wrote < 0 && errno == EINTR) {
                    continue;
                }
                if (wrote <= 0) {
                    break;
                }
                bytes += wrote;
                left -= static_cast<std::size_t>(wrote);
            }
        }
        // There is only a pause when another loop follows.
        const bool between = loop + 1 < loops && pause > 0;
        if (between && hooks_.pause) {
            hooks_.pause(true);
        }
        // The wait is the larger of the stretched closing gap and the pause. For example, slowdown
        // 2 and pause 0.5 give max(0.6, 0.5), so 0.6 s.
        sleepUntil(monotonicNow() + nanos(std::max(closingGap * slowdown_, between ? pause : 0)));
        if (between && hooks_.pause) {
            hooks_.pause(false);
        }
    }
    // This last call passes the total number of strokes played, counted across all loops.
    if (hooks_.strokeBoundary) {
        hooks_.strokeBoundary(stroke);
    }
    if (hooks_.finished) {
        hooks_.finished();
    }
}

} // namespace ferlune::bench
