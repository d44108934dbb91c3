#pragma once

#include "Platform/Touch/TouchDeviceSource.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ferlune {

// The range of one absolute axis as evdev reports it (struct input_absinfo without the current value).
struct EvdevAxis {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t fuzz = 0;
    std::int32_t flat = 0;
    // Units per millimetre for position axes; 0 when the driver does not know.
    std::int32_t resolution = 0;

    friend bool operator==(const EvdevAxis&, const EvdevAxis&) = default;
};

// What the kernel and udev tell about one evdev device, and everything derived from it: whether it can serve as a
// trackpad, its surface, its id, and the conversion of its raw values. Plain data, so that a live device and a
// recorded one are described, selected and converted the same way.
struct EvdevDeviceDescription {
    // Beyond this many slots the extra ones are ignored; real trackpads have at most a handful.
    static constexpr int maxSlots = 64;
    // majorAxis of a contact the kernel marks as a palm: far above any palm threshold.
    static constexpr double palmMajorAxis = 1000;
    // The phys of the copies that stand in for grabbed trackpads (UinputTrackpadCopy): never a trackpad to read.
    static constexpr std::string_view copyPhysPrefix = "ferlune-copy/";

    std::string name;
    std::string phys;
    std::uint16_t bus = 0;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    // Whether `axes`, `keys`, `relativeAxes` and `properties` were read; false for a device that could not be
    // opened, which is then judged by udev's properties alone.
    bool capabilitiesKnown = true;
    std::map<int, EvdevAxis> axes;
    // EV_KEY codes; a recording made without its code lists leaves this empty.
    std::set<int> keys;
    std::set<int> relativeAxes;
    std::set<int> properties;
    // udev's ID_INPUT_TOUCHPAD; none when unknown (a recording made without udev data).
    std::optional<bool> udevTouchpad;
    // udev's ID_INPUT_WIDTH_MM and ID_INPUT_HEIGHT_MM, used only when the axes are unknown.
    std::optional<double> udevWidthMM;
    std::optional<double> udevHeightMM;

    // USB and Bluetooth devices are external; every other bus (i8042, I2C, SPI, RMI, host ...) is built in.
    bool isBuiltIn() const;
    // A stable hash of name, phys, vendor and product; never 0.
    std::uint64_t deviceID() const;
    // Why the device cannot serve as a trackpad whatever its size; none when it can.
    std::optional<std::string> unusable() const;
    // The surface in mm; 0 when it cannot be read (a position axis without resolution).
    double widthMM() const;
    double heightMM() const;
    // The slots the assembler keeps: ABS_MT_SLOT's maximum + 1, at most maxSlots.
    int slotCount() const;

    // Raw ABS_MT_POSITION values to the surface's normalised coordinates (y flipped: evdev y grows downward).
    double normalisedX(std::int32_t value) const;
    double normalisedY(std::int32_t value) const;
    // Raw ABS_MT_TOUCH_MAJOR to mm (in the units of the x position axis); 0 when the device has no such axis.
    double majorAxisMM(std::int32_t value) const;

    TouchDeviceCandidate candidate(const std::string& ref) const;

private:
    const EvdevAxis* axis(int code) const;
};

} // namespace ferlune
