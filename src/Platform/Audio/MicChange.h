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
    // The volume (0–1) before it was silenced; 0 when `usesMute`. With several channels, their mean.
    float previousVolume = 0;
    // Each channel's volume before it was silenced, so that a restore keeps the balance between them; empty when
    // `usesMute`, or in a record written before channels were kept (then `previousVolume` goes to every channel).
    std::vector<float> channelVolumes;
    // The device was gone while the user opened the microphone: it is opened when it returns, whatever the
    // server gives it back (a returning device gets the state it was unplugged with).
    bool openOnReturn = false;

    friend bool operator==(const MicChange&, const MicChange&) = default;

    // The stored form: a JSON array of {"uid", "element", "usesMute", "previousVolume"}, every key required, and
    // "channelVolumes" (an array of numbers) beside them when there are channel volumes, "openOnReturn" (true)
    // when set.
    static std::string encode(const std::vector<MicChange>& changes);
    // None when the text is not such an array or any element lacks a required key or has a wrong type. A
    // "channelVolumes" that is not an array of numbers is ignored.
    static std::optional<std::vector<MicChange>> decode(const std::string& text);
};

} // namespace ferlune
