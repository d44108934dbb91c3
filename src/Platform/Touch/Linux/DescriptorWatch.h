#pragma once

#include "GestureCore/FileDescriptor.h"

#include <functional>
#include <thread>

namespace ferlune {

// A thread that sleeps until a descriptor has something to read (or an error to clear) and then calls `ready`, which
// must read all of it. It makes no wake-up of its own while nothing arrives. The watch ends when the object goes.
class DescriptorWatch {
public:
    // Errors in a row, each followed by a read, after which the descriptor counts as broken.
    static constexpr int maxErrors = 3;

    // Starts watching `fd` (kept open by the caller for the watch's life) on a thread called `name` (at most 15
    // characters); false from running() when the thread's own wake-up descriptor could not be made.
    DescriptorWatch(int fd, std::function<void()> ready, const char* name);
    // Stops the thread; when it returns, `ready` is not running and is not called again.
    ~DescriptorWatch();

    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

    bool running() const { return thread_.joinable(); }

private:
    void run(int fd);

    std::function<void()> ready_;
    FileDescriptor stop_;
    std::thread thread_;
};

} // namespace ferlune
