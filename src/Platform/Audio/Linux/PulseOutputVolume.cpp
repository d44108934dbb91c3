#include "PulseOutputVolume.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace ferlune {

namespace {

// The server resolves this name to whatever the default sink is at the moment of the request.
constexpr const char* defaultSink = "@DEFAULT_SINK@";

using Deadline = std::chrono::steady_clock::time_point;

Deadline deadlineFromNow() {
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(PulseOutputVolume::requestTimeout));
}

struct SinkReply {
    bool done = false;
    bool found = false;
    std::uint32_t index = 0;
    pa_cvolume volume{};
    bool muted = false;
};

struct SuccessReply {
    bool done = false;
    bool success = false;
};

void onSinkInfo(pa_context* /*context*/, const pa_sink_info* info, int eol, void* userdata) {
    auto* reply = static_cast<SinkReply*>(userdata);
    if (eol != 0) {
        reply->done = true;
        return;
    }
    if (info != nullptr && !reply->found) {
        reply->found = true;
        reply->index = info->index;
        reply->volume = info->volume;
        reply->muted = info->mute != 0;
    }
}

void onSuccess(pa_context* /*context*/, int success, void* userdata) {
    auto* reply = static_cast<SuccessReply*>(userdata);
    reply->done = true;
    reply->success = success != 0;
}

struct OperationUnref {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
using Operation = std::unique_ptr<pa_operation, OperationUnref>;

} // namespace

// A private main loop and context, driven on the calling thread only while a request waits for its answer.
class PulseOutputVolume::Connection {
public:
    Connection() : loop_(pa_mainloop_new()) {
        if (loop_ == nullptr) {
            return;
        }
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Ferlune");
        if (context_ == nullptr) {
            return;
        }
        // Never start a sound server of our own; PULSE_SERVER and the client configuration say where it is.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return;
        }
        runUntil(
            [this] {
                return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) ||
                       pa_context_get_state(context_) == PA_CONTEXT_READY;
            },
            deadlineFromNow());
    }

    ~Connection() {
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_ != nullptr) {
            pa_mainloop_free(loop_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ready() const { return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY; }

    std::optional<SinkReply> defaultSinkInfo() {
        SinkReply reply;
        if (!wait(Operation(pa_context_get_sink_info_by_name(context_, defaultSink, onSinkInfo, &reply)),
                  [&] { return reply.done; })) {
            return std::nullopt;
        }
        if (!reply.found) {
            return std::nullopt;
        }
        return reply;
    }

    bool setVolume(std::uint32_t sink, const pa_cvolume& volume) {
        SuccessReply reply;
        return wait(Operation(pa_context_set_sink_volume_by_index(context_, sink, &volume, onSuccess, &reply)),
                    [&] { return reply.done; }) &&
               reply.success;
    }

    bool setMute(std::uint32_t sink, bool muted) {
        SuccessReply reply;
        return wait(Operation(pa_context_set_sink_mute_by_index(context_, sink, muted ? 1 : 0, onSuccess, &reply)),
                    [&] { return reply.done; }) &&
               reply.success;
    }

private:
    // Drives the loop until `done` or the deadline; false on a time-out or a broken connection.
    bool runUntil(const std::function<bool()>& done, Deadline deadline) {
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0) {
                return false;
            }
        }
        return true;
    }

    // Waits for one request. On a time-out the request is cancelled, so its callback never sees the reply
    // record, which lives on the caller's stack.
    bool wait(Operation operation, const std::function<bool()>& done) {
        if (!operation) {
            return false;
        }
        const bool finished = runUntil(
            [&] {
                return done() || pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING ||
                       !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
            },
            deadlineFromNow());
        if (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operation.get());
            return false;
        }
        return finished && done();
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

PulseOutputVolume::PulseOutputVolume() = default;
PulseOutputVolume::~PulseOutputVolume() = default;

PulseOutputVolume::Connection* PulseOutputVolume::connection() {
    if (!connection_ || !connection_->ready()) {
        connection_.reset();
        auto fresh = std::make_unique<Connection>();
        if (!fresh->ready()) {
            return nullptr;
        }
        connection_ = std::move(fresh);
    }
    return connection_.get();
}

std::optional<OutputVolume::State> PulseOutputVolume::state() {
    std::lock_guard guard(lock_);
    auto* link = connection();
    if (link == nullptr) {
        return std::nullopt;
    }
    const auto sink = link->defaultSinkInfo();
    if (!sink) {
        return std::nullopt;
    }
    return State{static_cast<double>(pa_cvolume_avg(&sink->volume)) / PA_VOLUME_NORM, sink->muted};
}

namespace {

// `volume` with its mean moved to `level` (0 ... 1): the channels are scaled together, so the balance between
// them stays, and no channel goes above 100 %. Channels that are all silent are set to the level alike.
pa_cvolume withMean(const pa_cvolume& volume, double level) {
    const double target = std::clamp(level, 0.0, 1.0) * PA_VOLUME_NORM;
    const double mean = pa_cvolume_avg(&volume);
    pa_cvolume result = volume;
    if (mean <= 0) {
        pa_cvolume_set(&result, volume.channels, static_cast<pa_volume_t>(std::lround(target)));
        return result;
    }
    double factor = target / mean;
    const pa_volume_t loudest = pa_cvolume_max(&volume);
    if (loudest * factor > PA_VOLUME_NORM) {
        factor = static_cast<double>(PA_VOLUME_NORM) / loudest;
    }
    for (unsigned i = 0; i < volume.channels; ++i) {
        result.values[i] = static_cast<pa_volume_t>(std::lround(volume.values[i] * factor));
    }
    return result;
}

} // namespace

bool PulseOutputVolume::setLevel(double level) {
    std::lock_guard guard(lock_);
    auto* link = connection();
    if (link == nullptr) {
        return false;
    }
    const auto sink = link->defaultSinkInfo();
    if (!sink || !pa_cvolume_valid(&sink->volume)) {
        return false;
    }
    return link->setVolume(sink->index, withMean(sink->volume, level));
}

bool PulseOutputVolume::setMuted(bool muted) {
    std::lock_guard guard(lock_);
    auto* link = connection();
    if (link == nullptr) {
        return false;
    }
    const auto sink = link->defaultSinkInfo();
    return sink && link->setMute(sink->index, muted);
}

} // namespace ferlune
