#include "CallOverlay.h"

#include "GestureCore/Settings.h"

namespace ferlune {

CallOverlay::Decision CallOverlay::decide(const Settings& applied, bool inCall) const {
    const CallSettings& call = applied.call;
    Decision decision;
    if (inCall && call.autoPreset && !dismissed_ && applied.presetSlots(call.presetID).has_value()) {
        decision.settings = std::make_shared<const Settings>(applied.overlayingCallPreset());
    }
    decision.watching = call.autoPreset || call.muteOnStart || call.badge == MicBadgeMode::inCalls;
    return decision;
}

} // namespace ferlune
