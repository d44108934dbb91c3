#include "Executor.h"

#include <future>

namespace ferlune {

void Executor::post(Lifetime::Token lifetime, Task task) {
    async(lifetime.guard(std::move(task)));
}

DelayedTask Executor::postAfter(double seconds, Lifetime::Token lifetime, Task task) {
    return after(seconds, lifetime.guard(std::move(task)));
}

bool Executor::runHereIfIdle(const std::function<Task()>& /*work*/) {
    return false;
}

void Executor::postAndWait(Task task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // A task that throws reaches the waiting caller, instead of leaving it waiting for ever.
    async([&task, &done] {
        try {
            task();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

} // namespace ferlune
