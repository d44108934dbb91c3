#pragma once

#include <cstdint>
#include <string>

namespace ferlune {

// Writes a backlight or LED brightness on behalf of the user's session, for devices whose sysfs file only root
// may write (logind's Session.SetBrightness on Linux).
class SessionBrightness {
public:
    virtual ~SessionBrightness() = default;

    // `subsystem` is "leds" or "backlight", `name` the device's sysfs name, `level` the raw hardware level.
    // Returns whether the write was accepted.
    virtual bool setBrightness(const std::string& subsystem, const std::string& name, std::uint32_t level) = 0;
};

} // namespace ferlune
