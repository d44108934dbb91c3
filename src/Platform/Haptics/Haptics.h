#pragma once

#include "GestureCore/HapticLevel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace ferlune {

class Executor;
class HapticActuator;
class HapticActuators;
class SystemHaptics;

// The short clicks of slide steps, taps and holds: one actuator per running trackpad, with the desktop's own
// feedback as the fallback. `tick` is safe from any thread; `attach` runs on the main thread.
class Haptics {
public:
    static constexpr int lightActuation = 3;
    static constexpr int mediumActuation = 4;
    static constexpr int strongActuation = 6;

    // The fallback is always performed on `main`.
    Haptics(HapticActuators& actuators, SystemHaptics& fallback, Executor& main);
    ~Haptics();

    Haptics(const Haptics&) = delete;
    Haptics& operator=(const Haptics&) = delete;

    // Keeps one open actuator for each id in `deviceIDs` (0 is no device): closes those of devices gone, opens
    // those of new ones.
    void attach(const std::set<std::uint64_t>& deviceIDs);
    // With a device id only that device's actuator plays; without one, any actuator does.
    void tick(HapticLevel level, std::optional<std::uint64_t> deviceID);

    std::size_t attachedCount() const;
    // Whether the trackpads have an actuator this program can drive; without one a tick is the fallback's at most.
    bool canTick() const;

private:
    HapticActuators& source_;
    SystemHaptics& fallback_;
    Executor& main_;
    mutable std::mutex lock_;
    std::map<std::uint64_t, std::shared_ptr<HapticActuator>> actuators_;
};

} // namespace ferlune
