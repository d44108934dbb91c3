#pragma once

#include "StepTrace.h"

#include "Platform/Touch/Linux/EvdevRecording.h"
#include "Platform/Touch/TouchDeviceSource.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace ferlune::bench {

// The trackpad of a `libinput record` file, played on a thread of its own the way the evdev source reads a live
// device: the events go through the frame assembler and each frame goes to the handler at its recorded time
// (a recorded gap, such as a lifted finger, is waited out as well).
class RecordedTouchSource final : public TouchDeviceSource {
public:
    struct Hooks {
        // Before the first frame of each stroke (a finger landing on an empty surface), after the wait for it,
        // and once more after the last stroke's closing gap with `stroke` equal to the number of strokes played.
        std::function<void(std::size_t stroke)> strokeBoundary;
        // Gives each frame its number and records when it was handed over.
        std::function<std::int64_t(Nanos at)> frameNumber;
        // After the handler took a frame.
        std::function<void()> afterFrame;
        // On the source's thread, after the last boundary.
        std::function<void()> finished;
    };

    // After the last event, the time the finger stays away before the play ends.
    static constexpr double closingGap = 0.3;

    explicit RecordedTouchSource(EvdevRecording recording) : recording_(std::move(recording)) {}
    ~RecordedTouchSource() override { close(); }

    bool isAvailable() override { return true; }
    std::optional<std::vector<TouchDeviceCandidate>> enumerate() override;
    std::vector<std::string> open(const std::vector<TouchDevice>& devices, FrameHandler handler,
                                  LostHandler lost) override;
    void close() override;

    // Plays the recording `loops` times on the source's thread, its times stretched by `slowdown`; the device
    // must be open.
    void play(int loops, Hooks hooks, double slowdown = 1);
    // The source thread's id while it plays (to tell its wake-ups from the program's); 0 before.
    int threadID() const { return threadID_.load(); }
    // Frames and strokes in one play of the recording.
    std::size_t framesPerLoop() const;
    std::size_t strokesPerLoop() const;

private:
    void run(int loops, const Hooks& hooks, double slowdown);

    EvdevRecording recording_;
    std::mutex mutex_;
    FrameHandler handler_;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    std::atomic<int> threadID_ = 0;
};

} // namespace ferlune::bench
