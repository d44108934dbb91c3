#include "DescriptorWatch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>

namespace ferlune {

DescriptorWatch::DescriptorWatch(int fd, std::function<void()> ready, const char* name)
    : ready_(std::move(ready)), stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (stop_ && fd >= 0) {
        thread_ = std::thread([this, fd] { run(fd); });
        pthread_setname_np(thread_.native_handle(), name);
    }
}

DescriptorWatch::~DescriptorWatch() {
    if (!thread_.joinable()) {
        return;
    }
    const std::uint64_t one = 1;
    // A failed write would leave the thread waiting for ever; eventfd writes of 1 only fail on counter overflow.
    if (::write(stop_.get(), &one, sizeof one) != sizeof one) {
        std::abort();
    }
    thread_.join();
}

void DescriptorWatch::run(int fd) {
    pollfd fds[2] = {{stop_.get(), POLLIN, 0}, {fd, POLLIN, 0}};
    // A socket reports an overrun as an error, which reading clears; one that stays in error, or hung up, would
    // wake the thread without end.
    int errorsInARow = 0;
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return;
        }
        const short events = fds[1].revents;
        if ((events & POLLIN) != 0) {
            errorsInARow = 0;
        } else if ((events & (POLLHUP | POLLNVAL)) != 0 || ((events & POLLERR) != 0 && ++errorsInARow > maxErrors)) {
            std::fprintf(stderr, "ferlune: a device watch stopped after an error\n");
            return;
        }
        // An exception escaping the thread would end the program; the watch stops instead.
        try {
            ready_();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "ferlune: a device watch stopped: %s\n", error.what());
            return;
        }
    }
}

} // namespace ferlune
