#pragma once

#include "LevelControl.h"
#include "Platform/Concurrency/Lifetime.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ferlune {

class HUD;

// The one way a level slide's steps go. A step joins the batch of its level still waiting on the control's queue,
// whatever other levels queued meanwhile, or starts the next one; the control takes the batch there, and what it
// returns is shown on the on-screen display on the main thread, whatever the "other displays" switch says. A burst
// of steps behind a slow service thus becomes one change to the newest target and one display, and no step waits
// in the queue for a change nobody wants any more. `step` and `seal` may be called from any thread (the touch queue
// hands level steps over directly); the display is shown on the main thread.
class LevelRoute {
public:
    // Both must outlive the route; queued work that runs after the route is gone does nothing.
    LevelRoute(HUD& hud, Executor& main);
    ~LevelRoute();
    LevelRoute(const LevelRoute&) = delete;
    LevelRoute& operator=(const LevelRoute&) = delete;

    // `control` must outlive the route.
    void step(LevelControl& control, LevelStep step);
    // Steps after this start batches of their own: a step never overtakes work another action queued meanwhile
    // (a mute key, another output).
    void seal();

private:
    struct Batch {
        LevelControl* control = nullptr;
        std::vector<LevelStep> steps;
        bool taken = false;
    };
    // Shared with the queued work, which takes its batch on the control's queue.
    struct Pending {
        std::mutex lock;
        // Each level's batch queued last, while it is not taken yet and no seal came after it.
        std::map<LevelControl*, std::shared_ptr<Batch>> open;
    };

    // Marks `batch` taken and hands over its steps. Any thread.
    static std::vector<LevelStep> take(Pending& pending, const std::shared_ptr<Batch>& batch);
    // Shows what a control returned, on the main thread while the route lasts.
    static void show(Executor& main, const Lifetime::Token& lifetime, HUD& hud,
                     const std::optional<LevelDisplay>& shown);

    HUD& hud_;
    Executor& main_;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
    Lifetime lifetime_;
};

} // namespace ferlune
