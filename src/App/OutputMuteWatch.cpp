#include "OutputMuteWatch.h"

#include "Platform/Audio/OutputVolume.h"

#include <utility>

namespace ferlune {

OutputMuteWatch::OutputMuteWatch(OutputVolume& output, Executor& worker, Executor& main)
    : output_(output), worker_(worker), main_(main) {}

OutputMuteWatch::~OutputMuteWatch() {
    changes_.reset();
    timer_.cancel();
    recheck_.cancel();
    lifetime_.end();
}

void OutputMuteWatch::start() {
    timer_.cancel();
    changes_.reset();
    // Reports come on any thread; the subscription ends before this object does.
    changes_ = output_.watchChanges([this, lifetime = lifetime_.token()] {
        main_.post(lifetime, [this] {
            if (reading_) {
                readAgain_ = true;
            } else {
                poll();
            }
        });
    });
    poll();
    if (!changes_) {
        schedule();
    }
}

void OutputMuteWatch::schedule() {
    timer_ = main_.postAfter(pollInterval, lifetime_, [this] {
        schedule();
        poll();
    });
}

void OutputMuteWatch::recheckWhileSilent() {
    // Without reports the once-a-second reads look again anyway.
    if (!changes_ || serverState.value() != SoundServerState::notAnswering || !recheck_.isCancelled()) {
        return;
    }
    recheck_ = main_.postAfter(silentRecheck, lifetime_, [this] {
        recheck_ = DelayedTask();
        poll(true);
    });
}

void OutputMuteWatch::poll(bool ask) {
    if (reading_) {
        return;
    }
    if (!ask) {
        // An output that keeps its state from the server's reports hears from a server that answers.
        if (const std::optional<OutputVolume::State> kept = output_.keptState()) {
            apply(kept->muted, SoundServerState::ready);
            return;
        }
    }
    reading_ = true;
    OutputVolume* output = &output_;
    Executor* main = &main_;
    worker_.async([this, lifetime = lifetime_.token(), output, main, ask] {
        // The output and the queues outlive the watch: they belong to the program's whole run.
        const std::optional<OutputVolume::State> state = output->state();
        const bool muted = state && state->muted;
        // An output that keeps its state from the server's reports reads well from a server that has just hung.
        const SoundServerState server = state && !ask ? SoundServerState::ready : output->serverState();
        main->post(lifetime, [this, muted, server] {
            reading_ = false;
            if (std::exchange(readAgain_, false)) {
                poll();
            }
            apply(muted, server);
        });
    });
}

void OutputMuteWatch::apply(bool muted, SoundServerState server) {
    if (muted != muted_) {
        muted_ = muted;
        if (onChange) {
            onChange(muted);
        }
    }
    if (server != serverState.value()) {
        serverState.set(server);
    }
    recheckWhileSilent();
}

} // namespace ferlune
