#include "MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace ferlune {

MainQueue::MainQueue() : context_(std::make_unique<QObject>()) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        context_->moveToThread(app->thread());
    }
}

MainQueue::~MainQueue() = default;

void MainQueue::async(Task task) {
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

void MainQueue::sync(Task task) {
    postAndWait(std::move(task));
}

DelayedTask MainQueue::after(double seconds, Task task) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    DelayedTask handle(flag);
    // QTimer counts whole milliseconds; rounding up keeps a task from running before its time.
    const int ms = seconds > 0 ? static_cast<int>(std::ceil(seconds * 1000)) : 0;
    QObject* context = context_.get();
    // Timers belong to the thread that starts them, so the timer is started from the main thread.
    async([context, ms, handle, task = std::move(task)]() mutable {
        QTimer::singleShot(ms, Qt::PreciseTimer, context, [handle, task = std::move(task)] {
            if (handle.claimToRun()) {
                task();
            }
        });
    });
    return handle;
}

bool MainQueue::isCurrent() const {
    return QThread::currentThread() == context_->thread();
}

} // namespace ferlune
