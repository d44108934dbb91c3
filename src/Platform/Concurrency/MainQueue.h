#pragma once

#include "Executor.h"

#include <memory>

class QObject;

namespace ferlune {

// The Qt main thread's event loop as an executor. async and after always post, also from the main thread, so a
// task never runs inside its caller. sync from another thread posts and waits; sync on the main thread runs the
// task inline, since waiting there for the event loop would never end.
// Create it on the main thread, after the QCoreApplication.
class MainQueue final : public Executor {
public:
    MainQueue();
    ~MainQueue() override;

    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    void async(Task task) override;
    void sync(Task task) override;
    DelayedTask after(double seconds, Task task) override;
    bool isCurrent() const override;

private:
    // Posted work is delivered to this object; destroying it discards whatever is still queued.
    std::unique_ptr<QObject> context_;
};

} // namespace ferlune
