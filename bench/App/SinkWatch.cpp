#include "SinkWatch.h"

#include "Support/AllocationCounter.h"

#include <pulse/pulseaudio.h>

#include <sys/syscall.h>
#include <unistd.h>

namespace ferlune::bench {

struct SinkWatch::Request {
    SinkWatch* self;
    Nanos at;
};

SinkWatch::SinkWatch(std::string sinkName, Handler onLevel)
    : sinkName_(std::move(sinkName)), onLevel_(std::move(onLevel)) {}

SinkWatch::~SinkWatch() {
    if (loop_ != nullptr) {
        pa_threaded_mainloop_stop(loop_);
    }
    if (context_ != nullptr) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_ != nullptr) {
        pa_threaded_mainloop_free(loop_);
    }
}

void SinkWatch::onState(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<SinkWatch*>(self)->loop_, 0);
}

bool SinkWatch::start() {
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "ferlune-bench-watch");
    pa_context_set_state_callback(context_, &SinkWatch::onState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
        problem_ = "the sound server cannot be reached";
        return false;
    }
    pa_threaded_mainloop_lock(loop_);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) {
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            pa_threaded_mainloop_unlock(loop_);
            problem_ = "the sound server cannot be reached";
            return false;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    // The sink's index, and the thread's id, from a callback on the loop's thread.
    struct Lookup {
        SinkWatch* self;
        bool done = false;
    } lookup{this};
    pa_operation* found = pa_context_get_sink_info_by_name(
        context_, sinkName_.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* asked = static_cast<Lookup*>(data);
            if (info != nullptr) {
                asked->self->sinkIndex_ = info->index;
            }
            asked->self->threadID_ = static_cast<int>(::syscall(SYS_gettid));
            leaveThreadUncounted();
            if (eol != 0 || info == nullptr) {
                asked->done = true;
                pa_threaded_mainloop_signal(asked->self->loop_, 0);
            }
        },
        &lookup);
    while (found != nullptr && pa_operation_get_state(found) == PA_OPERATION_RUNNING && !lookup.done) {
        pa_threaded_mainloop_wait(loop_);
    }
    if (found != nullptr) {
        pa_operation_unref(found);
    }
    if (sinkIndex_ == PA_INVALID_INDEX) {
        pa_threaded_mainloop_unlock(loop_);
        problem_ = "the sink " + sinkName_ + " does not exist";
        return false;
    }
    pa_context_set_subscribe_callback(
        context_,
        [](pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* data) {
            auto* self = static_cast<SinkWatch*>(data);
            if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK ||
                (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE || index != self->sinkIndex_) {
                return;
            }
            // The change arrived now; its level comes with the answer to the question that follows.
            auto* request = new Request{self, monotonicNow()};
            pa_operation* asked = pa_context_get_sink_info_by_index(
                context, index,
                [](pa_context*, const pa_sink_info* info, int, void* pending) {
                    auto* answer = static_cast<Request*>(pending);
                    if (info == nullptr) {
                        delete answer;
                        return;
                    }
                    const double level =
                        static_cast<double>(pa_cvolume_avg(&info->volume)) / static_cast<double>(PA_VOLUME_NORM);
                    answer->self->onLevel_(level, answer->at);
                },
                request);
            if (asked != nullptr) {
                pa_operation_unref(asked);
            } else {
                delete request;
            }
        },
        this);
    pa_operation* subscribed = pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr);
    if (subscribed != nullptr) {
        pa_operation_unref(subscribed);
    }
    pa_threaded_mainloop_unlock(loop_);
    return subscribed != nullptr;
}

} // namespace ferlune::bench
