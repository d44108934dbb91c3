#pragma once

#include <cstdint>
#include <memory>

namespace ferlune {

// One trackpad's haptic actuator.
class HapticActuator {
public:
    virtual ~HapticActuator() = default;
    // 0 on success.
    virtual int open() = 0;
    // Plays one click; `actuationID` picks its strength. 0 on success.
    virtual int actuate(int actuationID) = 0;
    virtual void close() = 0;
};

// The source of actuators. Any part of it may be missing (Linux has no trackpad actuators at all).
class HapticActuators {
public:
    virtual ~HapticActuators() = default;
    // Whether actuators can be created, opened and actuated at all.
    virtual bool canActuate() const = 0;
    virtual bool canClose() const = 0;
    // None when the device has no actuator.
    virtual std::shared_ptr<HapticActuator> create(std::uint64_t deviceID) = 0;
};

// The desktop's own feedback, played when no actuator does the tick.
class SystemHaptics {
public:
    enum class Pattern : std::uint8_t { alignment, levelChange };
    virtual ~SystemHaptics() = default;
    virtual void perform(Pattern pattern) = 0;
    // Whether performing plays anything at all; a fallback that plays nothing is not worth a trip to the main
    // queue at every slide step.
    virtual bool plays() const { return true; }
};

} // namespace ferlune
