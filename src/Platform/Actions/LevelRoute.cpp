#include "LevelRoute.h"

#include "Platform/Concurrency/Executor.h"
#include "Platform/Overlays/HUD.h"

namespace ferlune {

LevelRoute::LevelRoute(HUD& hud, Executor& main) : hud_(hud), main_(main), self_(std::make_shared<LevelRoute*>(this)) {}

LevelRoute::~LevelRoute() {
    self_.reset();
}

void LevelRoute::step(LevelControl& control, LevelStep step) {
    std::shared_ptr<Batch> batch;
    {
        std::lock_guard guard(pending_->lock);
        if (pending_->open && pending_->open->control == &control && !pending_->open->taken) {
            pending_->open->steps.push_back(std::move(step));
            return;
        }
        batch = std::make_shared<Batch>(Batch{&control, {std::move(step)}, false});
        pending_->open = batch;
    }
    std::weak_ptr<LevelRoute*> weak = self_;
    control.queue().async([weak, batch, pending = pending_, &main = main_] {
        if (!weak.lock()) {
            return;
        }
        std::vector<LevelStep> steps;
        {
            std::lock_guard guard(pending->lock);
            batch->taken = true;
            steps.swap(batch->steps);
            if (pending->open == batch) {
                pending->open.reset();
            }
        }
        const std::optional<LevelDisplay> shown = batch->control->step(steps);
        if (!shown) {
            return;
        }
        main.async([weak, shown = *shown] {
            if (auto self = weak.lock()) {
                (*self)->hud_.show(shown.symbol, shown.text, shown.level);
            }
        });
    });
}

void LevelRoute::seal() {
    std::lock_guard guard(pending_->lock);
    pending_->open.reset();
}

} // namespace ferlune
