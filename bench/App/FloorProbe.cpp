/*
 * Measures, alongside the program, the bare cost of each kind of hop the program makes, from its
 * own threads. A probing thread cycles through five probes, waiting for each one before the next.
 * Two probes run on a worker SerialQueue: one sets a sink's volume over libpulse, the other fakes
 * a Tab key through XTest. The rest are an empty hop to the main queue, an empty hop to a realtime
 * worker, and a byte through a pipe to a polling thread. All samples, the pause, busy and stop
 * flags, and pipeReadAt_ are shared under mutex_, and changed_ wakes every waiter. start must
 * succeed before probing; pause, resume and stop work by the flags run() checks between probes.
 */
#include "FloorProbe.h"

#include "SinkWatch.h"

#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Support/AllocationCounter.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <future>
#include <random>

namespace ferlune::bench {

namespace {

int currentThreadID() {
    return static_cast<int>(::syscall(SYS_gettid));
}

// A low realtime priority, below a sound server's own threads.
constexpr int realtimePriority = 3;

// Two levels taken in turn, so that every request is a change the watch sees.
constexpr double levels[] = {0.30, 0.35};

} // namespace

struct FloorProbe::X {
    Display* display = nullptr;
    unsigned int tab = 0;
    PulseConnection pulse{"ferlune-bench-floor"};

    ~X() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
};

FloorProbe::FloorProbe(Executor& main, std::string sinkName) : main_(main), sinkName_(std::move(sinkName)) {}

FloorProbe::~FloorProbe() {
    // Joins the probing thread first, so no probe writes to the pipe after it is closed.
    stop();
    // Closing the writing end ends the pipe's thread.
    if (pipeWrite_ >= 0) {
        ::close(pipeWrite_);
    }
    // The poller sees end-of-file once the write end is closed and returns, so this join ends.
    if (poller_.joinable()) {
        poller_.join();
    }
    // The read end is closed only after the poller stops reading it.
    if (pipeRead_ >= 0) {
        ::close(pipeRead_);
    }
    // The worker finishes first: its work uses the connections.
    worker_.reset();
    // The realtime worker's work touches only its own hops, so its order does not matter.
    realtimeWorker_.reset();
}

bool FloorProbe::start() {
    worker_ = std::make_unique<SerialQueue>("bench-floor");
    x_ = std::make_unique<X>();
    bool ready = false;
    // sync blocks until the worker has run this, so ready and problem_ are set on return. The
    // display and pulse connection are used only from this worker.
    worker_->sync([this, &ready] {
        threadIDs_.insert(currentThreadID());
        leaveThreadUncounted();
        x_->display = XOpenDisplay(nullptr);
        if (x_->display == nullptr) {
            problem_ = "the floor's X connection could not be opened";
            return;
        }
        x_->tab = XKeysymToKeycode(x_->display, XK_Tab);
        const auto sink = x_->pulse.sink(sinkName_);
        if (!sink) {
            problem_ = "the floor's sink " + sinkName_ + " cannot be read";
            return;
        }
        sinkIndex_ = sink->index;
        // The connection's change events start on first use: before the first probe, not during it.
        x_->pulse.setSinkVolume(sinkIndex_,
                                std::vector<std::uint32_t>(sink->volume.size(), PulseConnection::fullVolume / 4));
        // Failure with no message set means the X server had no Tab keycode; the message for that
        // is filled in below.
        ready = x_->tab != 0;
    });
    if (!ready) {
        if (problem_.empty()) {
            problem_ = "the X server has no Tab key";
        }
        return false;
    }
    realtimeWorker_ = std::make_unique<SerialQueue>("bench-floor-rt");
    realtimeWorker_->sync([this] {
        threadIDs_.insert(currentThreadID());
        leaveThreadUncounted();
        const sched_param low{.sched_priority = realtimePriority};
        // With pid 0 this applies to the worker's own thread. On refusal realtime_ stays false,
        // and probeRealtime records nothing.
        realtime_ = ::sched_setscheduler(0, SCHED_RR, &low) == 0;
    });
    // confirmed runs on the watch's thread, so it takes mutex_.
    watch_ = std::make_unique<SinkWatch>(sinkName_, [this](double level, Nanos at) { confirmed(level, at); });
    if (!watch_->start()) {
        problem_ = watch_->problem();
        return false;
    }
    threadIDs_.insert(watch_->threadID());
    int ends[2] = {-1, -1};
    // Non-blocking, so a read with nothing left returns at once, and the poller goes back to
    // poll().
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        problem_ = "the floor's pipe could not be made";
        return false;
    }
    pipeRead_ = ends[0];
    pipeWrite_ = ends[1];
    // The pipe's and the probing threads are the benchmark's too: they are known before anything is counted.
    const int pollingID = startThread(poller_, "bench-poll", [this] { pollPipe(); });
    const int probingID = startThread(thread_, "bench-probe", [this] { run(); });
    // The lock is needed because the probing and polling threads are running by now.
    std::lock_guard lock(mutex_);
    threadIDs_.insert({pollingID, probingID});
    return true;
}

int FloorProbe::startThread(std::thread& thread, const char* name, std::function<void()> body) {
    // started lives on this stack, and the new thread sets it before body(). id.get() waits for
    // that, so the reference never outlives the promise.
    std::promise<int> started;
    auto id = started.get_future();
    thread = std::thread([&started, name, body = std::move(body)] {
        ::pthread_setname_np(::pthread_self(), name);
        leaveThreadUncounted();
        started.set_value(currentThreadID());
        body();
    });
    return id.get();
}

void FloorProbe::pause() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    // Returns only once no probe is under way. run() checks paused_ before each probe.
    changed_.wait(lock, [this] { return !busy_; });
}

void FloorProbe::resume() {
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    changed_.notify_all();
}

void FloorProbe::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::set<int> FloorProbe::threadIDs() const {
    std::lock_guard lock(mutex_);
    return threadIDs_;
}

std::vector<FloorProbe::Volume> FloorProbe::volumes() const {
    std::lock_guard lock(mutex_);
    return volumes_;
}

std::vector<FloorProbe::Key> FloorProbe::keys() const {
    std::lock_guard lock(mutex_);
    return keys_;
}

std::vector<FloorProbe::MainHop> FloorProbe::mainHops() const {
    std::lock_guard lock(mutex_);
    return mainHops_;
}

std::vector<FloorProbe::RealtimeHop> FloorProbe::realtimeHops() const {
    std::lock_guard lock(mutex_);
    return realtimeHops_;
}

void FloorProbe::run() {
    std::minstd_rand random(27);
    std::uniform_real_distribution<double> extra(0, jitter);
    // probe % 5 walks the five probes in turn: volume, key, main, realtime, pipe. With waits of
    // 12–18 ms, each kind recurs every 60–90 ms.
    for (unsigned probe = 0;; ++probe) {
        {
            std::unique_lock lock(mutex_);
            const auto wait = std::chrono::duration<double>(period + extra(random));
            // Sleeps the whole period unless stop is asked. A pause only holds the probe back
            // after the sleep.
            changed_.wait_for(lock, wait, [this] { return stopping_; });
            changed_.wait(lock, [this] { return stopping_ || !paused_; });
            if (stopping_) {
                return;
            }
            // busy_ tells pause() a probe is running, from here until it is cleared below.
            busy_ = true;
        }
        switch (probe % 5) {
        case 0:
            probeVolume();
            break;
        case 1:
            probeKey();
            break;
        case 2:
            probeMain();
            break;
        case 3:
            probeRealtime();
            break;
        default:
            probePipe();
            break;
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

void FloorProbe::onWorker(Nanos& hopAt, const std::function<void()>& work) {
    std::promise<void> done;
    // hopAt is stamped on the worker as it starts. work is captured by reference, which holds
    // because this call waits for it.
    worker_->async([&] {
        hopAt = monotonicNow();
        work();
        done.set_value();
    });
    done.get_future().wait();
}

void FloorProbe::probeVolume() {
    const Nanos at = monotonicNow();
    Nanos hopAt = 0;
    std::size_t index = 0;
    onWorker(hopAt, [&] {
        double level = 0;
        {
            // Kept before the request goes out: the server's change event may reach the watch before the answer.
            std::lock_guard lock(mutex_);
            // The level alternates by request count: the first 0.30, the second 0.35, the third
            // 0.30 again.
            index = volumes_.size();
            level = levels[index % 2];
            volumes_.push_back({.at = at, .hopAt = monotonicNow(), .level = level});
        }
        const auto raw =
            static_cast<std::uint32_t>(std::lround(level * static_cast<double>(PulseConnection::fullVolume)));
        // The sink is set as two channels, both to the same raw level.
        const bool ok = x_->pulse.setSinkVolume(sinkIndex_, {raw, raw});
        const Nanos answeredAt = monotonicNow();
        std::lock_guard lock(mutex_);
        volumes_[index].answeredAt = answeredAt;
        volumes_[index].ok = ok;
    });
}

void FloorProbe::probeKey() {
    Key sample;
    sample.at = monotonicNow();
    onWorker(sample.hopAt, [&] {
        // A press and a release of Tab, then a flush so both leave for the server before
        // flushedAt.
        XTestFakeKeyEvent(x_->display, x_->tab, True, CurrentTime);
        XTestFakeKeyEvent(x_->display, x_->tab, False, CurrentTime);
        XFlush(x_->display);
        sample.flushedAt = monotonicNow();
    });
    std::lock_guard lock(mutex_);
    keys_.push_back(sample);
}

void FloorProbe::probeMain() {
    hopTo(main_, mainHops_);
}

void FloorProbe::probeRealtime() {
    // With no realtime scheduling, the probe slot passes without a sample.
    if (realtime_) {
        hopTo(*realtimeWorker_, realtimeHops_);
    }
}

void FloorProbe::hopTo(Executor& queue, std::vector<MainHop>& into) {
    MainHop sample;
    std::promise<void> done;
    sample.at = monotonicNow();
    // sample and done live on this stack, and the wait below keeps them alive until the queue has
    // run this.
    queue.async([&] {
        sample.ranAt = monotonicNow();
        done.set_value();
    });
    done.get_future().wait();
    std::lock_guard lock(mutex_);
    into.push_back(sample);
}

void FloorProbe::probePipe() {
    PipeHop sample;
    {
        std::lock_guard lock(mutex_);
        // Cleared so the wait below sees only the read of this probe's byte.
        pipeReadAt_ = 0;
    }
    const char byte = 1;
    sample.at = monotonicNow();
    if (::write(pipeWrite_, &byte, 1) != 1) {
        // If the byte cannot be written, the probe records nothing.
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pipeReadAt_ != 0; });
    sample.ranAt = pipeReadAt_;
    pipeHops_.push_back(sample);
}

void FloorProbe::pollPipe() {
    pollfd polled{.fd = pipeRead_, .events = POLLIN, .revents = 0};
    for (;;) {
        // No timeout: the thread wakes for the probe's bytes only, never beside the program's own wake-ups.
        if (::poll(&polled, 1, -1) <= 0) {
            // Failures and interruptions of poll() are simply retried.
            continue;
        }
        char bytes[16];
        const ssize_t got = ::read(pipeRead_, bytes, sizeof bytes);
        const Nanos at = monotonicNow();
        // Zero bytes read means the write end is closed, which ends this thread.
        if (got == 0) {
            return;
        }
        if (got > 0) {
            {
                std::lock_guard lock(mutex_);
                pipeReadAt_ = at;
            }
            changed_.notify_all();
        }
    }
}

std::vector<FloorProbe::PipeHop> FloorProbe::pipeHops() const {
    std::lock_guard lock(mutex_);
    return pipeHops_;
}

void FloorProbe::confirmed(double level, Nanos at) {
    std::lock_guard lock(mutex_);
    // The latest request for this level that is not confirmed yet; the server rounds what it stores.
    for (auto sample = volumes_.rbegin(); sample != volumes_.rend(); ++sample) {
        if (sample->confirmedAt == 0 && std::abs(sample->level - level) < 0.01) {
            sample->confirmedAt = at;
            return;
        }
        if (sample->confirmedAt != 0) {
            return;
        }
    }
}

} // namespace ferlune::bench
