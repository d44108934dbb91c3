#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// One control of one input device that the program's microphone mute changed: its mute switched on, or its volume
// set to silence.
struct MicChange {
    // The device's stable identifier (the source name).
    std::string uid;
    // The channel of the control; 0 is the whole device, the only one a source has.
    std::uint32_t element = 0;
    // True: the mute was switched on. False: the volume was silenced.
    bool usesMute = true;
    // The volume (0–1) before it was silenced; 0 when `usesMute`.
    float previousVolume = 0;

    friend bool operator==(const MicChange&, const MicChange&) = default;

    // The stored form: a JSON array of {"uid", "element", "usesMute", "previousVolume"}, every key required.
    static std::string encode(const std::vector<MicChange>& changes);
    // None when the text is not such an array or any element lacks a key or has a wrong type.
    static std::optional<std::vector<MicChange>> decode(const std::string& text);
};

} // namespace ferlune
