#pragma once

#include "EvdevDeviceDescription.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace ferlune {

// One device of a recording in the YAML layout of `libinput record`: the device's evdev description (name, ids,
// event codes, absinfo, properties), its udev properties when recorded, and its events in order.
struct EvdevRecording {
    struct Event {
        std::int64_t sec = 0;
        std::int64_t usec = 0;
        std::uint16_t type = 0;
        std::uint16_t code = 0;
        std::int32_t value = 0;

        // Seconds, as recorded.
        double time() const { return static_cast<double>(sec) + static_cast<double>(usec) / 1e6; }
        friend bool operator==(const Event&, const Event&) = default;
    };

    // Bounds on outside input: a recording of an hour of busy fingers stays well inside both.
    static constexpr std::size_t maxEvents = 4'000'000;
    static constexpr std::size_t maxFileBytes = std::size_t{256} << 20;

    std::string node;
    EvdevDeviceDescription description;
    std::vector<Event> events;

    // Reads the first device of the recording at `path`; on failure a message saying what is wrong.
    static std::variant<EvdevRecording, std::string> readFirstDevice(const std::filesystem::path& path);
    static std::variant<EvdevRecording, std::string> parseFirstDevice(const std::string& yaml);
};

} // namespace ferlune
