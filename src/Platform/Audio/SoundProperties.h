#pragma once

#include "Platform/Audio/SoundServer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Small readings of the sound server's devices and streams that the microphone, call and per-application volume
// services share.
namespace ferlune::sound {

// The value of a property, empty when it is missing.
std::string property(const SoundServer::Properties& properties, const std::string& key);
// The client's process ("application.process.id"); none when missing or not a positive number.
std::optional<std::int64_t> pidOf(const SoundServer::Properties& properties);
// The mean of a volume's channels; 0 for no channels.
double mean(const std::vector<double>& volume);
// `volume` for `channels` channels: as it is when the counts agree (or `channels` is 0), else its mean on every
// channel; full volume on every channel when `volume` is empty.
std::vector<double> fitted(const std::vector<double>& volume, std::size_t channels);
// Whether every channel is within one raw step of the server's volume scale of `level`.
bool atLevel(const std::vector<double>& volume, double level);
// The key under which both servers remember the level of a playback stream's successors. Both show it on the
// stream; without it, it is made as they make it: by role, then application id, application name, media name, so
// that players declaring the same role share one key.
std::string restoreKeyOf(const SoundServer::Properties& properties);

} // namespace ferlune::sound
