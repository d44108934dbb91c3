#pragma once

#include "Platform/Audio/OutputVolume.h"

#include <memory>
#include <mutex>

namespace ferlune {

// The default sink of the sound server (PulseAudio, or PipeWire's pulse server) through libpulse. The connection
// is made on first use and made again after the server went away. Each call waits for the server at most
// requestTimeout per request, on the calling thread; calls from several threads take turns.
class PulseOutputVolume final : public OutputVolume {
public:
    static constexpr double requestTimeout = 0.5;

    PulseOutputVolume();
    ~PulseOutputVolume() override;
    PulseOutputVolume(const PulseOutputVolume&) = delete;
    PulseOutputVolume& operator=(const PulseOutputVolume&) = delete;

    std::optional<State> state() override;
    bool setLevel(double level) override;
    bool setMuted(bool muted) override;

    class Connection;

private:
    Connection* connection();

    std::mutex lock_;
    std::unique_ptr<Connection> connection_;
};

} // namespace ferlune
