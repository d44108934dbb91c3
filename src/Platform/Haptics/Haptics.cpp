#include "Haptics.h"

#include "HapticActuators.h"
#include "Platform/Concurrency/Executor.h"

namespace ferlune {

Haptics::Haptics(HapticActuators& actuators, SystemHaptics& fallback, Executor& main)
    : source_(actuators), fallback_(fallback), main_(main) {}

Haptics::~Haptics() {
    attach({});
}

void Haptics::attach(const std::set<std::uint64_t>& deviceIDs) {
    std::lock_guard guard(lock_);
    for (auto it = actuators_.begin(); it != actuators_.end();) {
        if (deviceIDs.contains(it->first)) {
            ++it;
            continue;
        }
        if (source_.canClose()) {
            it->second->close();
        }
        it = actuators_.erase(it);
    }
    if (!source_.canActuate()) {
        return;
    }
    for (std::uint64_t id : deviceIDs) {
        if (id == 0 || actuators_.contains(id)) {
            continue;
        }
        auto actuator = source_.create(id);
        if (actuator && actuator->open() == 0) {
            actuators_.emplace(id, std::move(actuator));
        }
    }
}

void Haptics::tick(HapticLevel level, std::optional<std::uint64_t> deviceID) {
    int actuation = 0;
    switch (level) {
    case HapticLevel::off:
        return;
    case HapticLevel::light:
        actuation = lightActuation;
        break;
    case HapticLevel::medium:
        actuation = mediumActuation;
        break;
    case HapticLevel::strong:
        actuation = strongActuation;
        break;
    }
    std::shared_ptr<HapticActuator> actuator;
    {
        std::lock_guard guard(lock_);
        if (!deviceID) {
            if (!actuators_.empty()) {
                actuator = actuators_.begin()->second;
            }
        } else if (auto it = actuators_.find(*deviceID); it != actuators_.end()) {
            actuator = it->second;
        }
    }
    // Actuating outside the lock: the shared pointer keeps the actuator alive if attach closes it meanwhile.
    if (actuator && source_.canActuate() && actuator->actuate(actuation) == 0) {
        return;
    }
    if (!fallback_.plays()) {
        return;
    }
    auto pattern =
        level == HapticLevel::strong ? SystemHaptics::Pattern::levelChange : SystemHaptics::Pattern::alignment;
    SystemHaptics* fallback = &fallback_;
    main_.async([fallback, pattern] { fallback->perform(pattern); });
}

bool Haptics::canTick() const {
    return source_.canActuate();
}

std::size_t Haptics::attachedCount() const {
    std::lock_guard guard(lock_);
    return actuators_.size();
}

} // namespace ferlune
