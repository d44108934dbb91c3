#include "LivePublisher.h"

#include "GestureCore/GestureEngine.h"
#include "Platform/Concurrency/Executor.h"

#include <utility>

namespace ferlune {

LivePublisher::LivePublisher(Published<LiveSnapshot>& live, Executor& main) : live_(live), main_(main) {}

LivePublisher::~LivePublisher() = default;

void LivePublisher::setEnabled(bool on) {
    enabled_ = on;
}

void LivePublisher::offer(const std::vector<TouchPoint>& touches, double time, const GestureEngine& engine,
                          const TouchInput::Device& device) {
    if (time - lastPublish_ <= interval && !touches.empty()) {
        return;
    }
    lastPublish_ = time;
    LiveSnapshot snapshot{touches,
                          engine.note(),
                          device.widthMM,
                          device.heightMM,
                          engine.isSliding() ? engine.currentEdge() : std::nullopt,
                          !device.builtIn};
    // The main thread would drop an equal snapshot anyway; not sending it spares the main thread a wake-up.
    if (lastSent_ == snapshot) {
        return;
    }
    lastSent_ = snapshot;
    main_.post(lifetime_, [this, snapshot = std::move(snapshot)] {
        if (live_.value() != snapshot) {
            live_.set(snapshot);
        }
    });
}

void LivePublisher::forgetSent() {
    lastSent_.reset();
}

void LivePublisher::showSurface(double width, double height) {
    LiveSnapshot snapshot = live_.value();
    snapshot.width = width;
    snapshot.height = height;
    live_.set(std::move(snapshot));
}

} // namespace ferlune
