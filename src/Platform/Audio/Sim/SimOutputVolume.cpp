/*
 * The in-memory output's reads, writes, batched sends and change reports. Each read or write first
 * checks `available` and the fail switches, and each successful write adds one to `writes`.
 * sendSteps starts from keptState, so it needs both `keepsState` and `sendsAtOnce`; it counts a
 * send at once, but `current` only changes when the returned callable runs. Listeners sit in a
 * shared map under increasing keys.
 */
#include "SimOutputVolume.h"

namespace ferlune {

std::optional<OutputVolume::State> SimOutputVolume::state() {
    if (!available) {
        return std::nullopt;
    }
    return current;
}

bool SimOutputVolume::setLevel(double level) {
    if (!available || failSetLevel) {
        return false;
    }
    ++writes;
    current.level = level;
    return true;
}

bool SimOutputVolume::setMuted(bool muted) {
    if (!available || failSetMuted) {
        return false;
    }
    ++writes;
    current.muted = muted;
    return true;
}

std::optional<OutputVolume::SentSteps> SimOutputVolume::sendSteps(std::span<const Step> presses) {
    const auto now = keptState();
    if (!sendsAtOnce || !now) {
        return std::nullopt;
    }
    const State next = stepped(*now, presses);
    // Steps that change nothing send nothing, and `sends` stays as it was.
    if (next == *now) {
        return std::nullopt;
    }
    ++sends;
    return SentSteps{next, [this, now = *now, next]() -> std::optional<State> {
                         // A switch only fails the part it guards: a mute-only change with just
                         // `failSetLevel` set still goes through.
                         const bool fails =
                             (next.level != now.level && failSetLevel) || (next.muted != now.muted && failSetMuted);
                         if (!available || fails) {
                             return std::nullopt;
                         }
                         ++writes;
                         current = next;
                         return next;
                     }};
}

std::optional<Subscription> SimOutputVolume::watchChanges(std::function<void()> changed) {
    if (!reportsChanges) {
        return std::nullopt;
    }
    const int key = ++lastListener_;
    listeners_->emplace(key, std::move(changed));
    // The weak pointer lets a subscription end after the sim is gone without touching its map.
    return Subscription([weak = std::weak_ptr(listeners_), key] {
        if (auto listeners = weak.lock()) {
            listeners->erase(key);
        }
    });
}

void SimOutputVolume::notifyChanged() {
    // Copied first, so a listener that ends its own subscription while being called leaves the
    // loop intact.
    const auto listeners = *listeners_;
    for (const auto& entry : listeners) {
        entry.second();
    }
}

} // namespace ferlune
