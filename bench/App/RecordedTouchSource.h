#pragma once

#include "StepTrace.h"

#include "GestureCore/FileDescriptor.h"
#include "Platform/Touch/Linux/EvdevReader.h"
#include "Platform/Touch/Linux/EvdevRecording.h"
#include "Platform/Touch/TouchDeviceSource.h"

#include <linux/input.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ferlune::bench {

// Trackpads of `libinput record` files, replayed the way the kernel delivers a live device: a thread of the
// benchmark's own writes each frame's events, at their recorded time, into a pipe per trackpad, and the program's
// evdev reader reads the pipes on the touch queue's thread, as it reads event nodes. Everything the program does
// per frame therefore runs on the program's own threads; the replay thread only writes (a recorded gap, such as a
// lifted finger, is waited out as well). Several recordings play at once, one trackpad each, on one clock.
class RecordedTouchSource final : public TouchDeviceSource {
public:
    struct Hooks {
        // On the replay thread, before the first frame of each stroke of the first trackpad (a finger landing on
        // its empty surface), after the wait for it, and once more after the last stroke's closing gap with
        // `stroke` equal to the number of strokes played.
        std::function<void(std::size_t stroke)> strokeBoundary;
        // On the replay thread, before the frame's time is taken: gives each frame its number. The time is taken
        // after it, just before the frame is written, so that the benchmark's bookkeeping is not counted as the
        // program's; the frame's trace carries it.
        std::function<std::int64_t()> frameNumber;
        // On the touch queue, after the program took a frame: its trace, and when the program had it and was done.
        std::function<void(const StepTrace&, Nanos start, Nanos end)> frameTaken;
        // On the replay thread, as the pause between two plays begins (true) and ends (false).
        std::function<void(bool begins)> pause;
        // On the replay thread, after the last boundary.
        std::function<void()> finished;
    };

    // After the last event, the time the fingers stay away before the play ends.
    static constexpr double closingGap = 0.3;

    // The recordings' times are stretched by `slowdown` (a run under callgrind keeps up only with slowed frames),
    // and so is the interval at which the reader repeats resting fingers: between two recorded frames it repeats
    // them as often as it would on the live trackpad, whatever the slowdown.
    explicit RecordedTouchSource(std::vector<EvdevRecording> recordings, double slowdown = 1);
    ~RecordedTouchSource() override { close(); }

    bool readsOnTouchQueue() const override { return true; }
    bool isAvailable() override { return true; }
    std::optional<std::vector<TouchDeviceCandidate>> enumerate() override;
    std::vector<std::string> open(const std::vector<TouchDevice>& devices, FrameHandler handler,
                                  LostHandler lost) override;
    void close() override;

    // The queue the program reads trackpads on; set before open().
    void readOn(PollingQueue& queue) { queue_ = &queue; }
    // Frames the program has read so far: the recorded ones and the reader's repeats of resting fingers.
    std::size_t framesRead() const { return read_.load(std::memory_order_relaxed); }

    // Plays the recordings `loops` times on the replay thread, with the fingers away for `pause` seconds (at least
    // the closing gap, stretched) between plays; the devices must be open.
    void play(int loops, Hooks hooks, double pause = 0);
    // The replay thread's id while it plays (to tell its wake-ups from the program's); 0 before.
    int threadID() const { return threadID_.load(); }
    // Frames of every trackpad in one play, and the first trackpad's strokes.
    std::size_t framesPerLoop() const;
    std::size_t strokesPerLoop() const;

private:
    struct Frame {
        double time = 0;
        std::vector<input_event> events;
        // The first frame of a stroke.
        bool landing = false;
        // The assembler makes a frame of it (not so after a SYN_DROPPED).
        bool complete = false;
    };
    struct Track {
        EvdevRecording recording;
        std::vector<Frame> frames;
        FileDescriptor write;
        // Each frame's trace, written by the replay before the frame; `written` publishes them to the reader.
        std::vector<StepTrace> traces;
        std::atomic<std::size_t> written = 0;
        std::size_t taken = 0;
    };

    void run(int loops, double pause);
    void take(const std::string& ref, const RawTouchFrame& frame);

    std::vector<std::unique_ptr<Track>> tracks_;
    double slowdown_;
    PollingQueue* queue_ = nullptr;
    Hooks hooks_;
    FrameHandler handler_;
    std::unique_ptr<EvdevReader> reader_;
    std::atomic<std::size_t> read_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    std::atomic<int> threadID_ = 0;
};

} // namespace ferlune::bench
