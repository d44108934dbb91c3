#pragma once

#include "Platform/Audio/OutputVolume.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Pulse/PulseWatch.h"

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

    // `connection` must outlive this object.
    explicit PulseOutputVolume(PulseConnection& connection);
    ~PulseOutputVolume() override;

    // Connects to the server and reads the default output, so that the first step after start is one request.
    // Audio queue.
    void prepare();

    std::optional<State> state() override;
    bool setLevel(double level) override;
    bool setMuted(bool muted) override;
    SoundServerState serverState() override;
    std::optional<Subscription> watchChanges(std::function<void()> changed) override;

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
    void keep(const Kept& sink, bool ownWrite);
    // Under lock_.
    bool isReportedDefault(const std::string& name) const;
    void onEvent(const PulseWatch::Event& event);

    PulseConnection& connection_;
    std::mutex lock_;
    // Guarded by lock_: the default sink as last read, written or reported, and whether it can be used.
    std::optional<Kept> kept_;
    // What this object wrote last, until the server's events report it: a report that differs before it came
    // may be older than the write, so the next step reads the sink instead of trusting it.
    std::optional<Kept> awaiting_;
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
