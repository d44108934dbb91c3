#pragma once

#include "Platform/Lights/DisplayBrightness.h"
#include "SysfsBrightness.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace ferlune {

// The display backlight under /sys/class/backlight, found once when the backend is made. With several, the
// kernel's advice holds: a "firmware" interface before a "platform" one before a "raw" one, then by name.
class LinuxDisplayBrightness final : public DisplayBrightness {
public:
    static constexpr const char* defaultBacklightDir = "/sys/class/backlight";

    // `session` may be null: then only a directly writable backlight can be changed.
    explicit LinuxDisplayBrightness(std::shared_ptr<SessionBrightness> session,
                                    std::filesystem::path backlightDir = defaultBacklightDir);

    // The chosen backlight's sysfs name; empty when there is none.
    std::string name() const { return device_ ? device_->name() : std::string(); }

    std::optional<Reading> read() override;
    bool write(int level) override;

private:
    std::optional<SysfsBrightness> device_;
};

} // namespace ferlune
