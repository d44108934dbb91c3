#pragma once

#include "Platform/Audio/OutputVolume.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Pulse/PulseWatch.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The default sink of the sound server through the shared libpulse connection. Audio queue only, like the
// connection; each request waits at most the connection's deadline.
//
// The default sink's state is kept from the server's change events, so that a step is one request: the new
// volume (and the unmute a step up makes) goes out from the kept state without reading it first. Without the
// events (not connected yet, or the server went away) every step reads the sink first, as the kept state could be
// stale.
class PulseOutputVolume final : public OutputVolume {
public:
    // Two channel volumes that differ by no more than this (raw) are the same level: a server may store a volume
    // it was given slightly rounded.
    static constexpr std::uint32_t sameVolumeTolerance = PulseConnection::fullVolume / 200;
    // Own writes still waiting for their report, at most; older ones are forgotten (their reports then look
    // like someone else's change, and the next step reads the sink).
    static constexpr std::size_t awaitedWrites = 32;

    // `connection` must outlive this object.
    explicit PulseOutputVolume(PulseConnection& connection);
    ~PulseOutputVolume() override;

    // Connects to the server and reads the default output, so that the first step after start is one request.
    // Audio queue.
    void prepare();

    std::optional<State> state() override;
    std::optional<State> keptState() override;
    bool setLevel(double level) override;
    bool setMuted(bool muted) override;
    SoundServerState serverState() override;
    std::optional<Subscription> watchChanges(std::function<void()> changed) override;
    // Sends from the state kept from the server's reports, when it can be trusted and the connection is free; the
    // answer is then awaited on the audio queue.
    std::optional<SentSteps> sendSteps(std::span<const Step> presses) override;

protected:
    std::optional<State> write(const State& now, const State& next) override;

private:
    struct Kept {
        std::uint32_t index = 0;
        std::string name;
        std::vector<std::uint32_t> volume;
        bool muted = false;
    };
    // The default sink as kept, or read now when nothing trustworthy is kept.
    std::optional<Kept> current();
    // The default sink as kept, when it can be trusted: the server reports its changes and none came from
    // elsewhere since our last write.
    std::optional<Kept> trustedKept();
    void keep(const Kept& sink, bool ownWrite);
    // Under lock_.
    bool isReportedDefault(const std::string& name) const;
    void onEvent(const PulseWatch::Event& event);

    PulseConnection& connection_;
    std::mutex lock_;
    // Guarded by lock_: the default sink as last read, written or reported, and whether it can be used.
    std::optional<Kept> kept_;
    // What this object wrote and the server's events have not reported yet, oldest first. Steps in a row write
    // faster than the reports come back: a report of any of these writes is an echo of our own, and what was
    // written after it still holds. A report that matches none was changed by someone else meanwhile, so the
    // next step reads the sink instead of trusting what is kept.
    std::deque<Kept> awaiting_;
    bool doubtful_ = false;
    // The default output's name as the server last reported it. A sound server may still resolve the default to
    // the former output for a moment after saying it changed (PipeWire does): a sink read under another name is
    // used once but not kept, so the next request reads again.
    std::optional<std::string> reportedDefault_;
    std::map<int, std::function<void()>> listeners_;
    int lastListener_ = 0;
    int watchKey_ = 0;
    // Held weakly by the listeners' subscriptions, which may outlive this object.
    std::shared_ptr<PulseOutputVolume*> self_;
};

} // namespace ferlune
