#pragma once

#include "StepTrace.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ferlune {
class Executor;
class SerialQueue;
} // namespace ferlune

namespace ferlune::bench {

class SinkWatch;

// What the effects cost with nothing between the cause and the service but one thread hop, measured in the same
// run as the program and under the same load: a thread of the probe's own stamps a start, hands the work to a
// worker queue (the queue type the program's touch and audio queues are), and the worker sends the same libpulse
// request the volume step sends (to a sink of its own, watched like the program's) or posts a key through XTest
// on an X connection of its own and flushes it. A third probe hops to the main queue and does nothing there:
// the cost of the event loop's hop alone. A fourth hops to a worker of low realtime priority, where the system
// allows one. A fifth writes a byte into a pipe that a thread of its own waits on in poll(), and stamps when that
// thread has read it: the way a frame reaches the touch queue's reader.
//
// Probes run one at a time, a few dozen a second, each waited for before the next; pause() stops them (and waits
// for the one under way) while the benchmark counts what the program does on its own.
class FloorProbe {
public:
    struct Volume {
        Nanos at = 0;
        // The worker started: the request goes out from here.
        Nanos hopAt = 0;
        Nanos answeredAt = 0;
        Nanos confirmedAt = 0;
        double level = 0;
        bool ok = false;
    };
    struct Key {
        Nanos at = 0;
        Nanos hopAt = 0;
        Nanos flushedAt = 0;
    };
    struct MainHop {
        Nanos at = 0;
        Nanos ranAt = 0;
    };
    // A bare hop to a worker of low realtime priority (SCHED_RR), as sound servers schedule their threads.
    using RealtimeHop = MainHop;
    // A bare hop through a pipe to a thread waiting in poll().
    using PipeHop = MainHop;

    // Time between probes; each probe also waits a little more, drawn at random, so that probes do not keep in
    // step with the recording's frames.
    static constexpr double period = 0.012;
    static constexpr double jitter = 0.006;

    // `main` is the program's main queue; `sinkName` a sink that nothing else changes.
    FloorProbe(Executor& main, std::string sinkName);
    ~FloorProbe();

    FloorProbe(const FloorProbe&) = delete;
    FloorProbe& operator=(const FloorProbe&) = delete;

    // Connects to the sound server and the X server and starts probing; false with a message in problem().
    bool start();
    const std::string& problem() const { return problem_; }
    // Stops probing once the probe under way has finished; resume() starts again.
    void pause();
    void resume();
    void stop();

    // The probe's threads (its own, its worker's, its sink watch's), to tell their wake-ups from the program's.
    std::set<int> threadIDs() const;

    std::vector<Volume> volumes() const;
    std::vector<Key> keys() const;
    std::vector<MainHop> mainHops() const;
    // Empty when the system allows no realtime scheduling.
    std::vector<RealtimeHop> realtimeHops() const;
    std::vector<PipeHop> pipeHops() const;

private:
    struct X;

    void run();
    void probeVolume();
    void probeKey();
    void probeMain();
    void probeRealtime();
    void probePipe();
    // The thread that waits on the pipe.
    void pollPipe();
    // Starts `thread`, named `name` and left out of the allocation count, running `body`; its thread id.
    static int startThread(std::thread& thread, const char* name, std::function<void()> body);
    // Hops to `queue` and does nothing there: stamped as it is handed over and as it runs, kept in `into`.
    void hopTo(Executor& queue, std::vector<MainHop>& into);
    // Runs `work` on the worker queue and waits for it.
    void onWorker(Nanos& hopAt, const std::function<void()>& work);
    void confirmed(double level, Nanos at);

    Executor& main_;
    std::string sinkName_;
    std::string problem_;
    std::unique_ptr<SerialQueue> worker_;
    std::unique_ptr<SerialQueue> realtimeWorker_;
    bool realtime_ = false;
    std::unique_ptr<SinkWatch> watch_;
    std::unique_ptr<X> x_;
    std::uint32_t sinkIndex_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool paused_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    std::vector<Volume> volumes_;
    std::vector<Key> keys_;
    std::vector<MainHop> mainHops_;
    std::vector<RealtimeHop> realtimeHops_;
    std::vector<PipeHop> pipeHops_;
    // The pipe's ends, and the time its thread read the last byte (0: not yet).
    int pipeRead_ = -1;
    int pipeWrite_ = -1;
    Nanos pipeReadAt_ = 0;
    std::thread poller_;
    std::set<int> threadIDs_;
    std::thread thread_;
};

} // namespace ferlune::bench
