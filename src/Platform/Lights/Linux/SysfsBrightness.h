#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ferlune {

class SessionBrightness;

// One brightness device of the kernel (a backlight or an LED) through its sysfs folder: `brightness` and
// `max_brightness` are read as decimal numbers; a level is written straight to `brightness` when this user may
// write it, else through the session (logind), which writes the root-owned file on the user's behalf.
class SysfsBrightness {
public:
    // `subsystem` is the sysfs class ("backlight" or "leds") logind expects; `session` may be null, then only a
    // writable file can be changed.
    SysfsBrightness(std::filesystem::path deviceDir, std::string subsystem, std::shared_ptr<SessionBrightness> session);

    // The device's sysfs name, the last component of its folder.
    std::string name() const { return deviceDir_.filename().string(); }
    const std::filesystem::path& deviceDir() const { return deviceDir_; }

    std::optional<int> maxLevel() const;
    std::optional<int> level() const;
    bool write(int level);

    // A short sysfs attribute (up to 32 bytes) without its trailing line feed and spaces. Never waits: a FIFO or
    // other slow file in its place reads as none.
    static std::optional<std::string> readLine(const std::filesystem::path& file);
    // A sysfs attribute holding one non-negative decimal number (with or without a line feed).
    static std::optional<int> readNumber(const std::filesystem::path& file);

private:
    std::filesystem::path deviceDir_;
    std::string subsystem_;
    std::shared_ptr<SessionBrightness> session_;
};

} // namespace ferlune
