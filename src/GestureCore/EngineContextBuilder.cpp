#include "EngineContextBuilder.h"

#include <algorithm>

namespace ferlune {

EngineContext buildEngineContext(const Settings& settings, const EngineContextInputs& inputs) {
    std::optional<std::string_view> bundleID;
    if (inputs.bundleID && !inputs.tutorialMode) {
        bundleID = *inputs.bundleID;
    }
    const Layer layer = inputs.tutorialMode ? Layer::base : inputs.layer;

    EngineContext context;
    context.width = inputs.width;
    context.height = inputs.height;
    context.feel = settings.feel;
    context.blocked = inputs.blocked;

    for (Edge edge : allCases<Edge>()) {
        ActionConfig config = settings.action(slotFor(edge), bundleID, layer);
        if (config.kind == ActionKind::appSwitcher && config.targets && !config.targets->empty()) {
            double side = isVertical(edge) ? inputs.height : inputs.width;
            double step = (side - 2 * settings.feel.cornerSizeMM) / static_cast<double>(config.targets->size() + 1);
            context.stepMM.set(edge, std::clamp(step, appSwitcherMinStepMM, appSwitcherMaxStepMM));
        } else {
            context.stepMM.set(edge, settings.stepMM(edge, bundleID, layer));
        }
    }

    context.activeSlots = settings.activeSlots(bundleID, layer);
    if (inputs.facilities != EnumSet<DesktopFacility>::all()) {
        for (Slot slot : allCases<Slot>()) {
            if (!runsWith(settings.action(slot, bundleID, layer).kind, inputs.facilities)) {
                context.activeSlots.erase(slot);
            }
        }
    }

    if (!inputs.tutorialMode) {
        for (Corner corner : allCases<Corner>()) {
            ActionConfig config = settings.action(slotFor(corner), bundleID);
            if (config.isActive() && usesHold(config.kind)) {
                context.holdCorners.insert(corner);
            }
        }
        context.flickEdges = settings.flickEdges();
    }
    return context;
}

} // namespace ferlune
