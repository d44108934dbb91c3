#pragma once

#include "Platform/Audio/SoundServer.h"

namespace ferlune {

class PulseConnection;

// The sound server through the shared libpulse connection. Audio queue only.
class PulseSoundServer final : public SoundServer {
public:
    // `connection` must outlive this object.
    explicit PulseSoundServer(PulseConnection& connection) : connection_(connection) {}

    std::optional<std::vector<Source>> sources() override;
    std::optional<std::vector<Sink>> sinks() override;
    std::optional<std::string> defaultSink() override;
    std::optional<std::vector<Recorder>> recorders() override;
    std::optional<std::vector<Stream>> streams() override;

    bool setDefaultSink(const std::string& name) override;
    bool setSourceMute(const std::string& name, bool muted) override;
    bool setSourceVolume(const std::string& name, double level) override;
    bool setStreamVolume(std::uint32_t index, double level) override;
    bool writeRememberedVolume(const std::string& key, double level) override;
    std::optional<Subscription> watchInputs(std::function<void()> changed) override;

private:
    PulseConnection& connection_;
};

} // namespace ferlune
