/*
 * Declares the SoundServer that reads and writes through one PulseConnection held by reference. It
 * holds no state of its own besides that reference, so every call becomes a request on the
 * connection.
 */
#pragma once

#include "Platform/Audio/SoundServer.h"

namespace ferlune {

// Forward-declared, because only the reference member needs the type here.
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
    // The SourceKey is ignored here; sources are addressed by name alone.
    bool setSourceMute(SourceKey key, const std::string& name, bool muted) override;
    bool setSourceVolume(SourceKey key, const std::string& name, const std::vector<double>& volume) override;
    bool setStreamVolume(std::uint32_t index, const std::vector<double>& volume) override;
    std::vector<bool> setStreamVolumes(const std::vector<StreamVolume>& changes) override;
    StreamMemory streamMemory() override;
    std::optional<std::vector<Remembered>> remembered() override;
    bool writeRemembered(const Remembered& entry) override;
    bool forgetRemembered(const std::string& key) override;
    SoundServerState state() override;
    std::optional<Subscription> watchInputs(std::function<void()> changed) override;
    std::optional<Subscription> watchStreams(std::function<void()> appeared) override;
    // Closes the shared connection.
    void rest() override;

private:
    // Not owned; whoever constructs this object keeps the connection alive.
    PulseConnection& connection_;
};

} // namespace ferlune
