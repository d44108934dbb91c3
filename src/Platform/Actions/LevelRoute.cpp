#include "LevelRoute.h"

#include "Platform/Concurrency/Executor.h"
#include "Platform/Overlays/HUD.h"

namespace ferlune {

LevelRoute::LevelRoute(HUD& hud, Executor& main) : hud_(hud), main_(main) {}

LevelRoute::~LevelRoute() {
    lifetime_.end();
}

std::vector<LevelStep> LevelRoute::take(Pending& pending, const std::shared_ptr<Batch>& batch) {
    std::vector<LevelStep> steps;
    std::lock_guard guard(pending.lock);
    batch->taken = true;
    steps.swap(batch->steps);
    if (const auto open = pending.open.find(batch->control); open != pending.open.end() && open->second == batch) {
        pending.open.erase(open);
    }
    return steps;
}

void LevelRoute::show(Executor& main, const Lifetime::Token& lifetime, HUD& hud,
                      const std::optional<LevelDisplay>& shown) {
    // On the control's queue, where the route may go meanwhile: only the main thread's work, which checks the
    // route's lifetime where the route ends, uses it.
    if (shown) {
        main.post(lifetime, [&hud, shown = *shown] { hud.show(shown.symbol, shown.text, shown.level); });
    }
}

void LevelRoute::step(LevelControl& control, LevelStep step) {
    {
        std::lock_guard guard(pending_->lock);
        if (const auto open = pending_->open.find(&control); open != pending_->open.end() && !open->second->taken) {
            open->second->steps.push_back(std::move(step));
            return;
        }
    }
    // No batch of this level waits. While the control's queue is idle the step is taken here at once, in the
    // queue's place: a level that can send its change without waiting on its service sends it from this thread,
    // sparing the hop to the queue, and the queue waits for the answer as its next task. A step another thread
    // hands over meanwhile finds the queue lent and starts the next batch, behind that wait.
    const Lifetime::Token lifetime = lifetime_.token();
    const bool takenHere = control.queue().runHereIfIdle([&]() -> Executor::Task {
        if (auto finish = control.send(std::span<const LevelStep>(&step, 1))) {
            return lifetime.guard([lifetime, &main = main_, &hud = hud_, finish = std::move(*finish)] {
                show(main, lifetime, hud, finish());
            });
        }
        std::vector<LevelStep> steps;
        steps.push_back(std::move(step));
        return lifetime.guard([lifetime, &main = main_, &hud = hud_, &control, steps = std::move(steps)] {
            show(main, lifetime, hud, control.step(steps));
        });
    });
    if (takenHere) {
        return;
    }
    // Otherwise the queue takes the batch as it does when busy.
    std::shared_ptr<Batch> batch;
    {
        std::lock_guard guard(pending_->lock);
        auto& open = pending_->open[&control];
        if (open && !open->taken) {
            open->steps.push_back(std::move(step));
            return;
        }
        // Moved in, not through an initializer list, which would copy the step and the application it names.
        batch = std::make_shared<Batch>(Batch{&control, {}, false});
        batch->steps.push_back(std::move(step));
        open = batch;
    }
    control.queue().post(lifetime, [lifetime, batch, pending = pending_, &main = main_, &hud = hud_] {
        const std::vector<LevelStep> steps = take(*pending, batch);
        show(main, lifetime, hud, batch->control->step(steps));
    });
}

void LevelRoute::seal() {
    std::lock_guard guard(pending_->lock);
    pending_->open.clear();
}

} // namespace ferlune
