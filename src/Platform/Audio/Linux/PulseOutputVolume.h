#pragma once

#include "Platform/Audio/OutputVolume.h"

namespace ferlune {

class PulseConnection;

// The default sink of the sound server through the shared libpulse connection. Audio queue only, like the
// connection; each request waits at most the connection's deadline.
class PulseOutputVolume final : public OutputVolume {
public:
    // `connection` must outlive this object.
    explicit PulseOutputVolume(PulseConnection& connection) : connection_(connection) {}

    std::optional<State> state() override;
    bool setLevel(double level) override;
    bool setMuted(bool muted) override;

private:
    PulseConnection& connection_;
};

} // namespace ferlune
