#include "RecordedTouchSource.h"

#include "Platform/Touch/Linux/EvdevFrameAssembler.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace ferlune::bench {

namespace {

// Sleeps until `deadline` on the monotonic clock.
void sleepUntil(Nanos deadline) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    at.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

Nanos nanos(double seconds) {
    return static_cast<Nanos>(std::llround(seconds * 1e9));
}

} // namespace

std::optional<std::vector<TouchDeviceCandidate>> RecordedTouchSource::enumerate() {
    return std::vector<TouchDeviceCandidate>{recording_.description.candidate(recording_.node)};
}

std::vector<std::string> RecordedTouchSource::open(const std::vector<TouchDevice>& devices, FrameHandler handler,
                                                   LostHandler) {
    close();
    std::vector<std::string> opened;
    for (const TouchDevice& device : devices) {
        if (device.ref == recording_.node) {
            opened.push_back(device.ref);
        }
    }
    const std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
    return opened;
}

void RecordedTouchSource::close() {
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    stopping_ = false;
    const std::lock_guard lock(mutex_);
    handler_ = nullptr;
}

void RecordedTouchSource::play(int loops, Hooks hooks, double slowdown) {
    thread_ = std::thread([this, loops, hooks = std::move(hooks), slowdown] { run(loops, hooks, slowdown); });
}

std::size_t RecordedTouchSource::framesPerLoop() const {
    EvdevFrameAssembler assembler(recording_.description);
    std::size_t frames = 0;
    for (const auto& event : recording_.events) {
        frames += assembler.feed(event.type, event.code, event.value) ? 1 : 0;
    }
    return frames;
}

std::size_t RecordedTouchSource::strokesPerLoop() const {
    EvdevFrameAssembler assembler(recording_.description);
    std::size_t strokes = 0;
    bool down = false;
    for (const auto& event : recording_.events) {
        if (assembler.feed(event.type, event.code, event.value)) {
            strokes += !down && assembler.hasContacts() ? 1 : 0;
            down = assembler.hasContacts();
        }
    }
    return strokes;
}

void RecordedTouchSource::run(int loops, const Hooks& hooks, double slowdown) {
    threadID_ = static_cast<int>(::syscall(SYS_gettid));
    std::size_t stroke = 0;
    for (int loop = 0; loop < loops && !stopping_; ++loop) {
        EvdevFrameAssembler assembler(recording_.description);
        const double first = recording_.events.empty() ? 0 : recording_.events.front().time();
        const Nanos start = monotonicNow();
        bool down = false;
        // Kept for its buffer, as the evdev reader keeps its frame.
        RawTouchFrame frame;
        for (const auto& event : recording_.events) {
            if (stopping_) {
                break;
            }
            if (!assembler.feed(event.type, event.code, event.value)) {
                continue;
            }
            sleepUntil(start + nanos((event.time() - first) * slowdown));
            const bool landing = !down && assembler.hasContacts();
            down = assembler.hasContacts();
            if (landing && hooks.strokeBoundary) {
                hooks.strokeBoundary(stroke++);
            }
            assembler.frame(frame);
            {
                const std::lock_guard lock(mutex_);
                if (handler_) {
                    const Nanos at = monotonicNow();
                    currentTrace = StepTrace{hooks.frameNumber ? hooks.frameNumber(at) : 0, at};
                    handler_(recording_.node, frame);
                    currentTrace = {};
                }
            }
            if (hooks.afterFrame) {
                hooks.afterFrame();
            }
        }
        sleepUntil(monotonicNow() + nanos(closingGap * slowdown));
    }
    if (hooks.strokeBoundary) {
        hooks.strokeBoundary(stroke);
    }
    if (hooks.finished) {
        hooks.finished();
    }
}

} // namespace ferlune::bench
