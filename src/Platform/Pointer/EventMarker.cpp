#include "EventMarker.h"

#include <algorithm>

namespace ferlune {

void EventMarker::notePosted(Kind kind, int code) {
    double now = clock_.now();
    std::lock_guard lock(mutex_);
    std::erase_if(records_, [now](const Record& r) { return now - r.time > lifetime; });
    records_.push_back({kind, code, now});
}

bool EventMarker::consume(Kind kind, int code) {
    double now = clock_.now();
    std::lock_guard lock(mutex_);
    std::erase_if(records_, [now](const Record& r) { return now - r.time > lifetime; });
    auto it = std::find_if(records_.begin(), records_.end(),
                           [&](const Record& r) { return r.kind == kind && r.code == code; });
    if (it == records_.end()) {
        return false;
    }
    records_.erase(it);
    return true;
}

} // namespace ferlune
