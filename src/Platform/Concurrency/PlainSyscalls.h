#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <ctime>

namespace ferlune {

// read() and poll() straight to the kernel, without the C library's bookkeeping for thread cancellation (some fifty
// instructions a call). For the threads that read input on every frame; no thread of ours is ever cancelled.
// Errors come back as from the library's calls: -1 and errno.
inline ssize_t plainRead(int fd, void* buffer, std::size_t size) {
    return ::syscall(SYS_read, fd, buffer, size);
}

// `timeoutMS` < 0 waits without limit.
inline int plainPoll(pollfd* fds, nfds_t count, int timeoutMS) {
    // The kernel's signal set is 8 bytes; it is looked at only with a mask, and none is given.
    constexpr long kernelSigsetSize = 8;
    if (timeoutMS < 0) {
        return static_cast<int>(::syscall(SYS_ppoll, fds, count, nullptr, nullptr, kernelSigsetSize));
    }
    timespec timeout{timeoutMS / 1000, static_cast<long>(timeoutMS % 1000) * 1000000L};
    return static_cast<int>(::syscall(SYS_ppoll, fds, count, &timeout, nullptr, kernelSigsetSize));
}

} // namespace ferlune
