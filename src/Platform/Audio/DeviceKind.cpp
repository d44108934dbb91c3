#include "DeviceKind.h"

#include <array>
#include <string_view>

namespace ferlune {

namespace {

enum class Test : std::uint8_t { equals, contains, startsWith, present };

struct Row {
    std::string_view key;
    Test test;
    std::string_view value;
    DeviceKind kind;
};

// PulseAudio marks its devices with "device.class" ("sound", "monitor", "abstract" for a null sink, "filter");
// PipeWire's pulse layer adds its node properties: a null sink is "support.null-audio-sink" with no class, nodes it
// makes in software say so in "node.virtual" or "media.class", and nodes of a card carry "device.api" ("alsa",
// "bluez5"), which decides before "node.virtual" (PipeWire marks even a card it reads through a pipe virtual).
constexpr std::array rows{
    Row{"media.class", Test::contains, "Virtual", DeviceKind::virtualDevice},
    Row{"device.class", Test::equals, "monitor", DeviceKind::monitor},
    Row{"device.class", Test::equals, "abstract", DeviceKind::virtualDevice},
    Row{"device.class", Test::equals, "filter", DeviceKind::virtualDevice},
    Row{"device.api", Test::present, "", DeviceKind::hardware},
    Row{"node.virtual", Test::equals, "true", DeviceKind::virtualDevice},
    Row{"device.class", Test::equals, "sound", DeviceKind::hardware},
    Row{"factory.name", Test::startsWith, "api.", DeviceKind::hardware},
    Row{"factory.name", Test::equals, "support.null-audio-sink", DeviceKind::virtualDevice},
};

bool holds(const Row& row, const std::string& value) {
    switch (row.test) {
    case Test::equals:
        return value == row.value;
    case Test::contains:
        return value.find(row.value) != std::string::npos;
    case Test::startsWith:
        return value.starts_with(row.value);
    case Test::present:
        return !value.empty();
    }
    return false;
}

} // namespace

DeviceKind deviceKind(const SoundServer::Properties& properties) {
    for (const Row& row : rows) {
        const auto found = properties.find(std::string(row.key));
        if (found != properties.end() && holds(row, found->second)) {
            return row.kind;
        }
    }
    return DeviceKind::virtualDevice;
}

} // namespace ferlune
