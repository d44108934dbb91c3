#include "PollingQueue.h"

#include "PlainSyscalls.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace ferlune {

namespace {

using Clock = std::chrono::steady_clock;

// An exception escaping the thread would end the program; one failed task or handler must not stop the queue.
template <typename Work> void guarded(const std::string& label, Work&& work) {
    try {
        work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: a queued task failed: %s\n", label.c_str(), error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: a queued task failed\n", label.c_str());
    }
}

} // namespace

PollingQueue::PollingQueue(std::string label)
    : label_(std::move(label)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    pollfds_.push_back({wake_.get(), POLLIN, 0});
    thread_ = std::thread([this] { run(); });
    // Thread names are limited to 16 bytes including the terminator; a failure only loses the name.
    const std::string shortName = label_.substr(0, 15);
    pthread_setname_np(thread_.native_handle(), shortName.c_str());
}

PollingQueue::~PollingQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        posted_.store(true);
    }
    wakeUp();
    thread_.join();
}

void PollingQueue::wakeUp() {
    if (!wake_) {
        return;
    }
    const std::uint64_t one = 1;
    // A failed write would leave the thread asleep; eventfd writes of 1 only fail on counter overflow.
    if (::write(wake_.get(), &one, sizeof one) != sizeof one) {
        std::abort();
    }
}

void PollingQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.store(true);
    }
    if (sleeping_.exchange(false)) {
        wakeUp();
    }
}

void PollingQueue::sync(Task task) {
    postAndWait(std::move(task));
}

DelayedTask PollingQueue::after(double seconds, Task task) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    DelayedTask handle(flag);
    const auto delay = std::chrono::duration<double>(seconds > 0 ? seconds : 0);
    const TimePoint due = Clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay);
    {
        std::lock_guard lock(mutex_);
        delayed_.emplace(due, Delayed{std::move(task), handle});
        posted_.store(true);
    }
    if (sleeping_.exchange(false)) {
        wakeUp();
    }
    return handle;
}

bool PollingQueue::isCurrent() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void PollingQueue::watch(int fd, Ready ready) {
    unwatch(fd);
    watches_.push_back(Watch{fd, std::move(ready), TimePoint::max()});
    watchesChanged_ = true;
}

void PollingQueue::unwatch(int fd) {
    // Marked only: the handler may be the one running now. The entry goes when the poll set is rebuilt.
    for (Watch& entry : watches_) {
        if (entry.fd == fd) {
            entry.fd = -1;
            entry.deadline = TimePoint::max();
            watchesChanged_ = true;
        }
    }
}

void PollingQueue::setDeadline(int fd, TimePoint at) {
    for (Watch& entry : watches_) {
        if (entry.fd == fd) {
            entry.deadline = at;
        }
    }
}

int PollingQueue::timeoutUntil(TimePoint due, TimePoint now) const {
    if (due == TimePoint::max()) {
        return -1;
    }
    if (due <= now) {
        return 0;
    }
    // Whole milliseconds, rounded up.
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count();
    const auto wait = nanos / 1'000'000 + (nanos % 1'000'000 != 0 ? 1 : 0);
    return static_cast<int>(std::min<decltype(wait)>(wait, INT_MAX));
}

void PollingQueue::pollOnce(int timeout) {
    if (watchesChanged_) {
        std::erase_if(watches_, [](const Watch& entry) { return entry.fd < 0; });
        pollfds_.resize(1);
        for (const Watch& entry : watches_) {
            pollfds_.push_back({entry.fd, POLLIN, 0});
        }
        watchesChanged_ = false;
    }
    if (!wake_) {
        // Nothing can wake a poll: only tasks run, and the thread waits for them below.
        return;
    }
    if (plainPoll(pollfds_.data(), pollfds_.size(), timeout) < 0) {
        return;
    }
    if ((pollfds_[0].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        static_cast<void>(::read(wake_.get(), &count, sizeof count));
    }
    // The poll set stays as it is while handlers run; a watch they change takes effect at the next poll. The
    // watches polled are where the poll set was made from, one place before their descriptors: handlers only mark
    // the ones they remove and add new ones after them.
    TimePoint now{};
    const std::size_t polled = pollfds_.size();
    for (std::size_t i = 1; i < polled; ++i) {
        const int fd = pollfds_[i].fd;
        const short events = pollfds_[i].revents;
        const auto found = watches_.begin() + static_cast<std::ptrdiff_t>(i - 1);
        if (found->fd != fd) {
            continue;
        }
        if (events != 0) {
            guarded(label_, [&] { found->ready(events); });
            continue;
        }
        if (found->deadline == TimePoint::max()) {
            continue;
        }
        if (now == TimePoint{}) {
            // Fresh, not an earlier handler's reading; the deadline's handler reads the same through now().
            now = Clock::now();
            handlersTime_ = now;
        }
        if (found->deadline <= now) {
            found->deadline = TimePoint::max();
            guarded(label_, [&] { found->ready(0); });
        }
    }
}

bool PollingQueue::takeTasks(TimePoint& now) {
    std::unique_lock lock(mutex_);
    posted_.store(false);
    if (!delayed_.empty() && now == TimePoint{}) {
        now = Clock::now();
    }
    // A queue that is going away finishes the work already queued but starts no delayed work: a time-out falling
    // due during shutdown would reach services that are already gone.
    while (!stopping_ && !delayed_.empty() && delayed_.begin()->first <= now) {
        Delayed entry = std::move(delayed_.begin()->second);
        delayed_.erase(delayed_.begin());
        if (!entry.handle.isCancelled()) {
            tasks_.push_back([task = std::move(entry.task), handle = entry.handle] {
                // Cancelling stays possible until the task actually starts.
                if (handle.claimToRun()) {
                    task();
                }
            });
        }
    }
    std::swap(tasks_, running_);
    nextDelayed_ = !stopping_ && !delayed_.empty() ? delayed_.begin()->first : TimePoint::max();
    return stopping_;
}

void PollingQueue::run() {
    for (;;) {
        // The clock is read only when something is timed, and the lock taken only when something was queued: a
        // turn for input alone does neither.
        TimePoint now{};
        if (nextDelayed_ != TimePoint::max()) {
            now = Clock::now();
        }
        if (posted_.load() || nextDelayed_ <= now) {
            stopSeen_ = takeTasks(now);
        }
        const bool haveTasks = !running_.empty();
        if (stopSeen_ && !haveTasks) {
            return;
        }
        if (!haveTasks) {
            // About to sleep: anything posted from now on writes the wake-up descriptor, and anything posted
            // before it is seen here.
            sleeping_.store(true);
            if (posted_.load()) {
                sleeping_.store(false);
                continue;
            }
            if (!wake_) {
                // Without a wake-up descriptor the thread cannot poll: it looks again in a millisecond.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
        }
        TimePoint due = nextDelayed_;
        for (const Watch& entry : watches_) {
            due = std::min(due, entry.deadline);
        }
        if (due != TimePoint::max() && now == TimePoint{}) {
            // The handlers of the last poll most often read the time just now (a frame's reader does).
            now = handlersTime_ != TimePoint{} ? handlersTime_ : Clock::now();
        }
        handlersTime_ = {};
        // With tasks waiting the poll only looks; input ready before they were queued is handled first.
        if (!haveTasks || !watches_.empty()) {
            pollOnce(haveTasks ? 0 : timeoutUntil(due, now));
        }
        // Awake: a poster need not write the wake-up descriptor until the thread is about to sleep again.
        if (!haveTasks) {
            sleeping_.store(false, std::memory_order_relaxed);
        }
        while (!running_.empty()) {
            Task task = std::move(running_.front());
            running_.pop_front();
            guarded(label_, task);
        }
        if (haveTasks) {
            // The tasks took time the handlers' reading does not know of.
            handlersTime_ = {};
        }
    }
}

} // namespace ferlune
