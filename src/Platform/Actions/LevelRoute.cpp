#include "LevelRoute.h"

#include "Platform/Concurrency/Executor.h"
#include "Platform/Overlays/HUD.h"

namespace ferlune {

LevelRoute::LevelRoute(HUD& hud, Executor& main) : hud_(hud), main_(main) {}

LevelRoute::~LevelRoute() {
    lifetime_.end();
}

void LevelRoute::step(LevelControl& control, LevelStep step) {
    std::shared_ptr<Batch> batch;
    {
        std::lock_guard guard(pending_->lock);
        auto& open = pending_->open[&control];
        if (open && !open->taken) {
            open->steps.push_back(std::move(step));
            return;
        }
        batch = std::make_shared<Batch>(Batch{&control, {std::move(step)}, false});
        open = batch;
    }
    control.queue().post(lifetime_, [this, lifetime = lifetime_.token(), batch, pending = pending_, &main = main_] {
        std::vector<LevelStep> steps;
        {
            std::lock_guard guard(pending->lock);
            batch->taken = true;
            steps.swap(batch->steps);
            if (const auto open = pending->open.find(batch->control);
                open != pending->open.end() && open->second == batch) {
                pending->open.erase(open);
            }
        }
        const std::optional<LevelDisplay> shown = batch->control->step(steps);
        if (!shown) {
            return;
        }
        main.post(lifetime, [this, shown = *shown] { hud_.show(shown.symbol, shown.text, shown.level); });
    });
}

void LevelRoute::seal() {
    std::lock_guard guard(pending_->lock);
    pending_->open.clear();
}

} // namespace ferlune
