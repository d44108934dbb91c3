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
    // While the control's queue is idle the batch is taken here at once, in the queue's place: a level that can
    // send its change without waiting on its service sends it from this thread, sparing the hop to the queue, and
    // the queue waits for the answer as its next task. Otherwise the queue takes the batch as it does when busy.
    const Lifetime::Token lifetime = lifetime_.token();
    const bool takenHere = control.queue().runHereIfIdle([&]() -> Executor::Task {
        std::vector<LevelStep> steps = take(*pending_, batch);
        if (auto finish = control.send(steps)) {
            return lifetime.guard([lifetime, &main = main_, &hud = hud_, finish = std::move(*finish)] {
                show(main, lifetime, hud, finish());
            });
        }
        return lifetime.guard([lifetime, &main = main_, &hud = hud_, &control, steps = std::move(steps)] {
            show(main, lifetime, hud, control.step(steps));
        });
    });
    if (takenHere) {
        return;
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
