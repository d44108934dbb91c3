#pragma once

#include "GestureCore/FileDescriptor.h"

#include <functional>
#include <string>

struct udev_device;

namespace ferlune {

// Whether udev can be asked at all.
bool udevAvailable();

// Calls `visit` with each device of the input subsystem that udev marks with `property` set to 1
// (ID_INPUT_TOUCHPAD, ID_INPUT_KEYBOARD); the device lives for the call. False when udev cannot be asked.
bool forEachInputDevice(const char* property, const std::function<void(udev_device*)>& visit);

// An event node opened for reading without blocking; invalid when it cannot be (missing, or not this user's).
FileDescriptor openEventNode(const std::string& node);

} // namespace ferlune
