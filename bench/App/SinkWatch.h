#pragma once

#include "StepTrace.h"

#include <functional>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;

namespace ferlune::bench {

// Watches one sink's volume from a connection of its own, as a second client of the sound server would see it:
// `onLevel` gets each new level (0–1, the mean of the channels) with the time the server's change event
// arrived, on the watch's own thread.
class SinkWatch {
public:
    using Handler = std::function<void(double level, Nanos at)>;

    SinkWatch(std::string sinkName, Handler onLevel);
    ~SinkWatch();

    SinkWatch(const SinkWatch&) = delete;
    SinkWatch& operator=(const SinkWatch&) = delete;

    // Connects and subscribes; false with a message in problem() when the server or the sink is missing.
    bool start();
    const std::string& problem() const { return problem_; }
    // The watch thread's id (to tell its wake-ups from the program's); 0 before start.
    int threadID() const { return threadID_; }

private:
    struct Request;
    static void onState(pa_context* context, void* self);

    std::string sinkName_;
    Handler onLevel_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::uint32_t sinkIndex_ = 0xffffffffU;
    std::string problem_;
    int threadID_ = 0;
};

} // namespace ferlune::bench
