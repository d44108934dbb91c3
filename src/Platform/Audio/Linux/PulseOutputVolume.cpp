#include "PulseOutputVolume.h"

#include "PulseServerState.h"

#include <algorithm>
#include <cmath>

namespace ferlune {

namespace {

// The server resolves this name to whatever the default sink is at the moment of the request.
constexpr const char* defaultSink = "@DEFAULT_SINK@";

// `volume` with its mean moved to `level` (0 ... 1): the channels are scaled together, so the balance between
// them stays, and no channel goes above 100 %. Channels that are all silent are set to the level alike.
std::vector<std::uint32_t> withMean(const std::vector<std::uint32_t>& volume, double level) {
    const double full = PulseConnection::fullVolume;
    const double target = std::clamp(level, 0.0, 1.0) * full;
    double sum = 0;
    std::uint32_t loudest = 0;
    for (const std::uint32_t value : volume) {
        sum += value;
        loudest = std::max(loudest, value);
    }
    const double mean = sum / static_cast<double>(volume.size());
    if (mean <= 0) {
        return std::vector<std::uint32_t>(volume.size(), static_cast<std::uint32_t>(std::lround(target)));
    }
    double factor = target / mean;
    if (loudest * factor > full) {
        factor = full / loudest;
    }
    std::vector<std::uint32_t> result;
    result.reserve(volume.size());
    for (const std::uint32_t value : volume) {
        result.push_back(static_cast<std::uint32_t>(std::lround(value * factor)));
    }
    return result;
}

bool sameVolume(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint32_t difference = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
        if (difference > PulseOutputVolume::sameVolumeTolerance) {
            return false;
        }
    }
    return true;
}

OutputVolume::State stateOf(const std::vector<std::uint32_t>& volume, bool muted) {
    return {static_cast<double>(PulseConnection::average(volume)) / PulseConnection::fullVolume, muted};
}

} // namespace

PulseOutputVolume::PulseOutputVolume(PulseConnection& connection)
    : connection_(connection), self_(std::make_shared<PulseOutputVolume*>(this)) {
    watchKey_ = connection_.watch().add([this](const PulseWatch::Event& event) { onEvent(event); },
                                        PulseWatch::facility(PulseWatch::Facility::sink) |
                                            PulseWatch::facility(PulseWatch::Facility::server));
}

PulseOutputVolume::~PulseOutputVolume() {
    // After this no event reaches the object.
    connection_.watch().remove(watchKey_);
    std::lock_guard guard(lock_);
    *self_ = nullptr;
}

void PulseOutputVolume::onEvent(const PulseWatch::Event& event) {
    using Kind = PulseWatch::Event::Kind;
    using Facility = PulseWatch::Facility;
    bool changed = false;
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard guard(lock_);
        switch (event.kind) {
        case Kind::connected:
        case Kind::disconnected:
            // Anything may have happened while nobody listened.
            kept_.reset();
            awaiting_.clear();
            reportedDefault_.reset();
            changed = true;
            break;
        case Kind::removed:
            if (event.facility == Facility::sink && kept_ && kept_->index == event.index) {
                kept_.reset();
                changed = true;
            }
            break;
        case Kind::changed:
            if (event.facility == Facility::server && event.server) {
                // PipeWire reports "@DEFAULT_SINK@" while its default names no device: that names no sink either;
                // the sink the server resolves it to is read again and then kept, as with no default reported.
                const std::string& reported = event.server->defaultSink;
                reportedDefault_ =
                    reported.empty() || reported == defaultSink ? std::nullopt : std::optional<std::string>(reported);
                if (kept_ && kept_->name != reported) {
                    kept_.reset();
                }
                changed = true;
            } else if (event.facility == Facility::sink && !kept_) {
                // Nothing is kept to compare with: whoever watches reads the output again.
                changed = true;
            } else if (event.facility == Facility::sink && event.sink && kept_->index == event.index) {
                const Kept reported{event.index, event.sink->name, event.sink->volume, event.sink->muted};
                if (awaiting_.empty()) {
                    kept_ = reported;
                } else {
                    const auto echo = std::find_if(awaiting_.begin(), awaiting_.end(), [&](const Kept& written) {
                        return sameVolume(reported.volume, written.volume) && reported.muted == written.muted;
                    });
                    if (echo == awaiting_.end()) {
                        doubtful_ = true;
                    } else {
                        // Our own write came back: whatever the server held before it is overwritten, and the
                        // writes after it are still on their way.
                        awaiting_.erase(awaiting_.begin(), echo + 1);
                        doubtful_ = false;
                        if (awaiting_.empty()) {
                            kept_ = reported;
                        }
                    }
                }
                changed = true;
            }
            break;
        }
        if (changed) {
            for (const auto& entry : listeners_) {
                listeners.push_back(entry.second);
            }
        }
    }
    for (const auto& listener : listeners) {
        listener();
    }
}

std::optional<Subscription> PulseOutputVolume::watchChanges(std::function<void()> changed) {
    if (!connection_.watch().started()) {
        return std::nullopt;
    }
    std::lock_guard guard(lock_);
    const int key = ++lastListener_;
    listeners_.emplace(key, std::move(changed));
    return Subscription([weak = std::weak_ptr<PulseOutputVolume*>(self_), key] {
        if (auto self = weak.lock()) {
            // The object clears the token under its lock before it goes.
            PulseOutputVolume* volume = *self;
            if (volume != nullptr) {
                std::lock_guard listenersGuard(volume->lock_);
                volume->listeners_.erase(key);
            }
        }
    });
}

std::optional<PulseOutputVolume::Kept> PulseOutputVolume::trustedKept() {
    // Asked before the lock: the watch's thread takes that lock while it delivers an event, holding its own.
    const bool listening = connection_.watch().listening();
    std::lock_guard guard(lock_);
    if (kept_ && !doubtful_ && isReportedDefault(kept_->name) && listening) {
        return kept_;
    }
    return std::nullopt;
}

std::optional<PulseOutputVolume::Kept> PulseOutputVolume::current() {
    if (auto kept = trustedKept()) {
        return kept;
    }
    const auto sink = connection_.sink(defaultSink);
    if (!sink) {
        return std::nullopt;
    }
    Kept read{sink->index, sink->name, sink->volume, sink->muted};
    bool stale = false;
    {
        std::lock_guard guard(lock_);
        stale = !isReportedDefault(read.name);
    }
    if (!stale) {
        keep(read, false);
    }
    return read;
}

bool PulseOutputVolume::isReportedDefault(const std::string& name) const {
    return !reportedDefault_ || *reportedDefault_ == name;
}

void PulseOutputVolume::keep(const Kept& sink, bool ownWrite) {
    std::lock_guard guard(lock_);
    kept_ = sink;
    doubtful_ = false;
    if (ownWrite) {
        awaiting_.push_back(sink);
        if (awaiting_.size() > awaitedWrites) {
            awaiting_.pop_front();
        }
    } else {
        awaiting_.clear();
    }
}

void PulseOutputVolume::prepare() {
    static_cast<void>(current());
}

std::optional<OutputVolume::State> PulseOutputVolume::state() {
    const auto sink = current();
    if (!sink) {
        return std::nullopt;
    }
    return stateOf(sink->volume, sink->muted);
}

std::optional<OutputVolume::State> PulseOutputVolume::write(const State& now, const State& next) {
    auto sink = current();
    if (!sink || sink->volume.empty()) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> volume = next.level != now.level ? withMean(sink->volume, next.level) : sink->volume;
    const std::optional<bool> mute = next.muted != now.muted ? std::optional<bool>(next.muted) : std::nullopt;
    if (!connection_.setSinkVolumeAndMute(sink->index, volume, mute)) {
        // Whatever the server holds now is read afresh by the next step.
        std::lock_guard guard(lock_);
        kept_.reset();
        return mute && next.level != now.level ? state() : std::nullopt;
    }
    sink->volume = std::move(volume);
    sink->muted = next.muted;
    keep(*sink, true);
    return next;
}

std::optional<OutputVolume::SentSteps> PulseOutputVolume::sendSteps(std::span<const Step> presses) {
    auto sink = trustedKept();
    if (!sink || sink->volume.empty()) {
        return std::nullopt;
    }
    const State now = stateOf(sink->volume, sink->muted);
    const State next = stepped(now, presses);
    if (next == now) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> volume = next.level != now.level ? withMean(sink->volume, next.level) : sink->volume;
    const std::optional<bool> mute = next.muted != now.muted ? std::optional<bool>(next.muted) : std::nullopt;
    if (!connection_.sendSinkVolumeAndMute(sink->index, volume, mute)) {
        return std::nullopt;
    }
    // Kept as written before the answer comes, so that the server's report of it, which may come first, is known
    // for an echo of our own.
    sink->volume = std::move(volume);
    sink->muted = next.muted;
    keep(*sink, true);
    return SentSteps{next, [this, now, next, mute]() -> std::optional<State> {
                         if (connection_.confirmSent()) {
                             return next;
                         }
                         {
                             std::lock_guard guard(lock_);
                             kept_.reset();
                         }
                         return mute && next.level != now.level ? state() : std::nullopt;
                     }};
}

std::optional<OutputVolume::State> PulseOutputVolume::keptState() {
    const auto sink = trustedKept();
    if (!sink) {
        return std::nullopt;
    }
    return stateOf(sink->volume, sink->muted);
}

SoundServerState PulseOutputVolume::serverState() {
    return pulseServerState(connection_);
}

bool PulseOutputVolume::setLevel(double level) {
    const auto sink = current();
    if (!sink || sink->volume.empty()) {
        return false;
    }
    Kept written = *sink;
    written.volume = withMean(sink->volume, level);
    if (!connection_.setSinkVolume(sink->index, written.volume)) {
        std::lock_guard guard(lock_);
        kept_.reset();
        return false;
    }
    keep(written, true);
    return true;
}

bool PulseOutputVolume::setMuted(bool muted) {
    const auto sink = current();
    if (!sink || !connection_.setSinkMute(sink->index, muted)) {
        std::lock_guard guard(lock_);
        kept_.reset();
        return false;
    }
    Kept written = *sink;
    written.muted = muted;
    keep(written, true);
    return true;
}

} // namespace ferlune
