#pragma once

#include "Platform/Touch/Linux/EvdevRecording.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace ferlune {

// The first device of a recording in the test data's evdev folder; a recording that cannot be read fails the test.
inline EvdevRecording loadRecording(const std::string& name) {
    auto read = EvdevRecording::readFirstDevice(std::string(FERLUNE_TEST_DATA) + "/evdev/" + name);
    if (auto* message = std::get_if<std::string>(&read)) {
        ADD_FAILURE() << name << ": " << *message;
        return {};
    }
    return std::get<EvdevRecording>(std::move(read));
}

} // namespace ferlune
