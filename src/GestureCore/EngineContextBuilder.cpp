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

    // One profile lookup for the whole context: a switch costs the same with one profile as with hundreds.
    const AppProfile* profile = settings.findProfile(bundleID);
    const auto action = [&](Slot slot) -> const ActionConfig& { return settings.action(slot, profile, layer); };

    for (Edge edge : allCases<Edge>()) {
        const ActionConfig& config = action(slotFor(edge));
        if (config.kind == ActionKind::appSwitcher && config.targets && !config.targets->empty()) {
            double side = isVertical(edge) ? inputs.height : inputs.width;
            double step = (side - 2 * settings.feel.cornerSizeMM) / static_cast<double>(config.targets->size() + 1);
            context.stepMM.set(edge, std::clamp(step, appSwitcherMinStepMM, appSwitcherMaxStepMM));
        } else {
            context.stepMM.set(edge, settings.stepMM(config.kind));
        }
    }

    for (Slot slot : allCases<Slot>()) {
        const ActionConfig& config = action(slot);
        if (config.isActive() && runsWith(config.kind, inputs.facilities)) {
            context.activeSlots.insert(slot);
        }
    }

    if (!inputs.tutorialMode) {
        // Layers hold edges only: a corner's action is its base action.
        for (Corner corner : allCases<Corner>()) {
            const ActionConfig& config = action(slotFor(corner));
            if (config.isActive() && usesHold(config.kind)) {
                context.holdCorners.insert(corner);
            }
        }
        context.flickEdges = settings.flickEdges();
    }
    return context;
}

} // namespace ferlune
