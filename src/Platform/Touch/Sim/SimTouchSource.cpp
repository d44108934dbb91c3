/*
 * Scripted device source for tests. Public switches and lists set what is listed and what fails,
 * and open(), lose(), plug(), unplug() and deliver() move devices between the listed and open
 * sets. Handlers run synchronously on the caller's thread.
 */
#include "SimTouchSource.h"

namespace ferlune {

std::optional<std::vector<TouchDeviceCandidate>> SimTouchSource::enumerate() {
    // Either switch gives no list at all; otherwise the test's devices come back as a copy.
    if (unavailable || listFails) {
        return std::nullopt;
    }
    return devices;
}

std::vector<std::string> SimTouchSource::open(const std::vector<TouchDevice>& toOpen, FrameHandler handler,
                                              LostHandler lost) {
    // Each open starts from nothing, so devices that were open and are not listed again close
    // without a loss being reported.
    close();
    ++openCalls;
    std::vector<std::string> opened;
    for (const auto& device : toOpen) {
        if (openFails.count(device.ref) == 0) {
            opened.push_back(device.ref);
            open_.insert(device.ref);
        }
    }
    // If nothing opened, the handlers that close() cleared stay null, and deliver() returns false.
    if (!opened.empty()) {
        handler_ = std::move(handler);
        lost_ = std::move(lost);
    }
    return opened;
}

void SimTouchSource::setCopyProblem(std::optional<std::string> why) {
    {
        std::lock_guard lock(copy_.mutex);
        copy_.why = std::move(why);
    }
    if (copy_.onProblemChange) {
        copy_.onProblemChange();
    }
}

std::optional<std::string> SimTouchSource::Copy::problem() const {
    std::lock_guard lock(mutex);
    return why;
}

void SimTouchSource::close() {
    ++closeCalls;
    open_.clear();
    handler_ = nullptr;
    lost_ = nullptr;
}

void SimTouchSource::lose(const std::string& ref) {
    // A loss is reported only for a ref that was open, so repeating it, or naming a closed ref, is
    // silent.
    if (open_.erase(ref) != 0 && lost_) {
        lost_(ref);
    }
}

void SimTouchSource::plug(TouchDeviceCandidate candidate) {
    devices.push_back(std::move(candidate));
    monitor.announce();
}

void SimTouchSource::unplug(const std::string& ref) {
    // Every candidate with that ref is removed before the loss and the announcement.
    std::erase_if(devices, [&](const TouchDeviceCandidate& c) { return c.device.ref == ref; });
    lose(ref);
    monitor.announce();
}

bool SimTouchSource::deliver(const std::string& ref, const RawTouchFrame& frame) {
    if (!handler_) {
        return false;
    }
    const auto open = open_.find(ref);
    // An open device gets the string stored in open_, the same one for each frame; an unknown ref
    // is passed on as given.
    handler_(open != open_.end() ? *open : ref, frame);
    return true;
}

} // namespace ferlune
