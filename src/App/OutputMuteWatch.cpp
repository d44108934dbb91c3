#include "OutputMuteWatch.h"

#include "Platform/Audio/OutputVolume.h"

#include <utility>

namespace ferlune {

OutputMuteWatch::OutputMuteWatch(OutputVolume& output, Executor& worker, Executor& main)
    : output_(output), worker_(worker), main_(main), self_(std::make_shared<OutputMuteWatch*>(this)) {}

OutputMuteWatch::~OutputMuteWatch() {
    changes_.reset();
    timer_.cancel();
    recheck_.cancel();
    *self_ = nullptr;
}

void OutputMuteWatch::start() {
    timer_.cancel();
    changes_.reset();
    std::weak_ptr<OutputMuteWatch*> weak = self_;
    Executor* main = &main_;
    // Reports come on any thread.
    changes_ = output_.watchChanges([weak, main] {
        main->async([weak] {
            if (auto self = weak.lock(); self && *self != nullptr) {
                OutputMuteWatch& watch = **self;
                if (watch.reading_) {
                    watch.readAgain_ = true;
                } else {
                    watch.poll();
                }
            }
        });
    });
    poll();
    if (!changes_) {
        schedule();
    }
}

void OutputMuteWatch::schedule() {
    std::weak_ptr<OutputMuteWatch*> weak = self_;
    timer_ = main_.after(pollInterval, [weak] {
        if (auto self = weak.lock(); self && *self != nullptr) {
            (*self)->schedule();
            (*self)->poll();
        }
    });
}

void OutputMuteWatch::recheckWhileSilent() {
    // Without reports the once-a-second reads look again anyway.
    if (!changes_ || serverState.value() != SoundServerState::notAnswering || !recheck_.isCancelled()) {
        return;
    }
    std::weak_ptr<OutputMuteWatch*> weak = self_;
    recheck_ = main_.after(silentRecheck, [weak] {
        if (auto self = weak.lock(); self && *self != nullptr) {
            (*self)->recheck_ = DelayedTask();
            (*self)->poll(true);
        }
    });
}

void OutputMuteWatch::poll(bool ask) {
    if (reading_) {
        return;
    }
    reading_ = true;
    std::weak_ptr<OutputMuteWatch*> weak = self_;
    OutputVolume* output = &output_;
    Executor* main = &main_;
    worker_.async([weak, output, main, ask] {
        // The output outlives the watch: both belong to the program's whole run.
        const std::optional<OutputVolume::State> state = output->state();
        const bool muted = state && state->muted;
        // An output that keeps its state from the server's reports reads well from a server that has just hung.
        const SoundServerState server = state && !ask ? SoundServerState::ready : output->serverState();
        main->async([weak, muted, server] {
            auto self = weak.lock();
            if (!self || *self == nullptr) {
                return;
            }
            OutputMuteWatch& watch = **self;
            watch.reading_ = false;
            if (std::exchange(watch.readAgain_, false)) {
                watch.poll();
            }
            if (muted != watch.muted_) {
                watch.muted_ = muted;
                if (watch.onChange) {
                    watch.onChange(muted);
                }
            }
            if (server != watch.serverState.value()) {
                watch.serverState.set(server);
            }
            watch.recheckWhileSilent();
        });
    });
}

} // namespace ferlune
