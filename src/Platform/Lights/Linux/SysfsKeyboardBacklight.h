#pragma once

#include "Platform/Lights/KeyboardBacklight.h"
#include "SysfsBrightness.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ferlune {

class SessionBrightness;

// The keyboard light as the kernel's LED class shows it: the first "<device>::kbd_backlight" entry (by name) under
// the LED folder, with its `brightness` and `max_brightness` files. Writes go straight to `brightness` when this
// user may write it, else through `session` (logind), which is how a desktop user changes a root-owned file.
class SysfsKeyboardBacklight final : public KeyboardBacklight {
public:
    static constexpr const char* defaultLedsDir = "/sys/class/leds";

    // `session` may be null: then only a directly writable light can be changed.
    explicit SysfsKeyboardBacklight(std::shared_ptr<SessionBrightness> session,
                                    std::filesystem::path ledsDir = defaultLedsDir);

    bool isUsable() const override { return maxLevel_ > 0; }
    std::optional<double> brightness() override;
    bool setBrightness(double value) override;

    // The LED's sysfs name (e.g. "tpacpi::kbd_backlight"); empty when none was found.
    std::string name() const { return device_ ? device_->name() : std::string(); }
    int maxLevel() const { return maxLevel_; }

private:
    std::optional<int> readLevel() const;

    std::optional<SysfsBrightness> device_;
    int maxLevel_ = 0;
};

} // namespace ferlune
