#pragma once

#include "Platform/Audio/SoundServer.h"

#include <cstdint>

namespace ferlune {

// What a sink or source of the sound server stands for. Only hardware is chosen as an output or muted as a
// microphone; the default output's volume is stepped whatever it is.
enum class DeviceKind : std::uint8_t {
    // A sound card, a Bluetooth headset, a network speaker: something a person plugs in or pairs.
    hardware,
    // The monitor of an output (what the output plays, as an input).
    monitor,
    // Made by software: a null sink, a filter, a loopback, PipeWire's virtual nodes.
    virtualDevice,
};

// Decides from the properties both servers give their devices ("device.api", "device.class", "factory.name",
// "node.virtual", "media.class"), by one table whose first matching row wins. A device that shows no sign of
// hardware counts as virtual.
DeviceKind deviceKind(const SoundServer::Properties& properties);

} // namespace ferlune
