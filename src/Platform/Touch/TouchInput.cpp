#include "TouchInput.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Executor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ferlune {

TouchInput::TouchInput(TouchDeviceSource& source, Executor& touchQueue, Executor& mainQueue, const Clock& clock)
    : source_(source), touchQueue_(touchQueue), mainQueue_(mainQueue), clock_(clock),
      readsOnQueue_(source.readsOnTouchQueue()) {}

TouchInput::~TouchInput() {
    stop();
    lifetime_.end();
}

void TouchInput::setStatus(Status status) {
    if (status == status_) {
        return;
    }
    status_ = status;
    if (onStatusChange) {
        onStatusChange(status);
    }
}

std::optional<std::string> TouchInput::rejection(const TouchDeviceCandidate& candidate, bool includeExternal) {
    if (candidate.unusable) {
        return candidate.unusable;
    }
    const Device& device = candidate.device;
    if (!device.builtIn && !includeExternal) {
        return std::string("external trackpads are switched off");
    }
    if (!(device.widthMM >= minWidthMM && device.widthMM <= maxWidthMM && device.heightMM >= minHeightMM &&
          device.heightMM <= maxHeightMM)) {
        if (device.widthMM <= 0 || device.heightMM <= 0) {
            return std::string("its surface size cannot be read");
        }
        char text[160];
        std::snprintf(text, sizeof text, "its surface of %.1f x %.1f mm is outside %g-%g x %g-%g mm", device.widthMM,
                      device.heightMM, minWidthMM, maxWidthMM, minHeightMM, maxHeightMM);
        return std::string(text);
    }
    return std::nullopt;
}

std::vector<TouchInput::Device> TouchInput::select(const std::vector<TouchDeviceCandidate>& candidates,
                                                   bool includeExternal) {
    std::vector<Device> selected;
    for (const auto& candidate : candidates) {
        if (!rejection(candidate, includeExternal)) {
            selected.push_back(candidate.device);
        }
    }
    return selected;
}

std::optional<std::vector<TouchPoint>> TouchInput::check(const RawTouchFrame& frame, const Device& device) {
    std::vector<TouchPoint> touches;
    if (!checkInto(frame, device, touches)) {
        return std::nullopt;
    }
    return touches;
}

bool TouchInput::checkInto(const RawTouchFrame& frame, const Device& device, std::vector<TouchPoint>& touches) {
    touches.clear();
    if (frame.size() > maxContacts) {
        return false;
    }
    touches.reserve(frame.size());
    for (const RawContact& contact : frame) {
        if (!contact.touching) {
            continue;
        }
        if (!std::isfinite(contact.x) || !std::isfinite(contact.y) || contact.x < -positionSlack ||
            contact.x > 1 + positionSlack || contact.y < -positionSlack || contact.y > 1 + positionSlack) {
            return false;
        }
        touches.push_back(TouchPoint{contact.id, device.widthMM * std::clamp(contact.x, 0.0, 1.0),
                                     device.heightMM * std::clamp(contact.y, 0.0, 1.0), contact.majorAxis});
    }
    return true;
}

void TouchInput::start(bool includeExternal) {
    stop();
    includeExternal_ = includeExternal;

    if (!source_.isAvailable()) {
        setStatus(Status::unavailable);
        return;
    }
    const auto candidates = source_.enumerate();
    if (!candidates) {
        setStatus(Status::noTrackpad);
        return;
    }
    const std::vector<Device> selected = select(*candidates, includeExternal);
    if (selected.empty()) {
        setStatus(Status::noTrackpad);
        return;
    }

    {
        std::lock_guard lock(ingress_);
        devices_.clear();
        order_.clear();
        for (const auto& device : selected) {
            devices_.emplace(device.ref, device);
            order_.push_back(device.ref);
        }
        invalidFrames_ = 0;
        ++generation_;
        forgetLookups();
    }

    // Opened outside the lock: the source's thread may already be waiting on it with a first frame.
    const std::vector<std::string> opened = source_.open(
        selected, [this](const std::string& ref, const RawTouchFrame& frame) { handle(ref, frame); },
        [this](const std::string& ref) { lost(ref); });

    bool anyOpen = false;
    {
        std::lock_guard lock(ingress_);
        std::erase_if(order_, [&](const std::string& ref) {
            const bool open = std::find(opened.begin(), opened.end(), ref) != opened.end();
            if (!open) {
                devices_.erase(ref);
                forgetLookups();
            }
            return !open;
        });
        anyOpen = !devices_.empty();
    }
    if (!anyOpen) {
        source_.close();
        setStatus(Status::unavailable);
        return;
    }
    setStatus(Status::running);
}

void TouchInput::stop() {
    {
        std::lock_guard lock(ingress_);
        devices_.clear();
        order_.clear();
        forgetLookups();
    }
    // Outside the lock: closing waits for the source's thread, which may be blocked on it in handle().
    source_.close();
    touchQueue_.sync([] {});
    if (status_ == Status::running) {
        setStatus(Status::notStarted);
    }
}

std::set<std::uint64_t> TouchInput::runningIDs() const {
    std::lock_guard lock(ingress_);
    std::set<std::uint64_t> ids;
    for (const auto& [ref, device] : devices_) {
        ids.insert(device.deviceID);
    }
    return ids;
}

std::vector<TouchInput::Device> TouchInput::runningDevices() const {
    std::lock_guard lock(ingress_);
    std::vector<Device> devices;
    for (const auto& ref : order_) {
        devices.push_back(devices_.at(ref));
    }
    return devices;
}

std::set<TouchInput::DeviceKey> TouchInput::runningKeys() const {
    std::lock_guard lock(ingress_);
    std::set<DeviceKey> keys;
    for (const auto& [ref, device] : devices_) {
        keys.emplace(device.deviceID, ref);
    }
    return keys;
}

std::set<TouchInput::DeviceKey> TouchInput::connectedKeys(bool includeExternal) {
    std::set<DeviceKey> keys;
    if (!source_.isAvailable()) {
        return keys;
    }
    const auto candidates = source_.enumerate();
    if (!candidates) {
        return keys;
    }
    for (const auto& device : select(*candidates, includeExternal)) {
        keys.emplace(device.deviceID, device.ref);
    }
    return keys;
}

std::set<std::uint64_t> TouchInput::connectedIDs(bool includeExternal) {
    std::set<std::uint64_t> ids;
    if (!source_.isAvailable()) {
        return ids;
    }
    const auto candidates = source_.enumerate();
    if (!candidates) {
        return ids;
    }
    for (const auto& device : select(*candidates, includeExternal)) {
        ids.insert(device.deviceID);
    }
    return ids;
}

void TouchInput::handle(const std::string& ref, const RawTouchFrame& frame) {
    // The direct path with nothing changed since the last frame of this device: no lock, no lookup, no copy.
    if (readsOnQueue_ && &ref == directRef_ && devicesEpoch_.load(std::memory_order_acquire) == directEpoch_ &&
        queuedCount_.load(std::memory_order_relaxed) == 0 && touchQueue_.isCurrent()) {
        const double time = clock_.now();
        if (!checkInto(frame, direct_.device, direct_.touches)) {
            directInvalid();
            return;
        }
        direct_.time = time;
        if (onFrame) {
            onFrame(direct_.touches, direct_.time, direct_.device);
        }
        return;
    }
    handleLocked(ref, frame);
}

void TouchInput::directInvalid() {
    std::lock_guard lock(ingress_);
    // The next frame goes the long way, which counts the run of invalid frames down again.
    directRef_ = nullptr;
    markInvalid();
}

// Kept out of handle(), so that the direct path pays for none of its stack and locking.
void TouchInput::handleLocked(const std::string& ref, const RawTouchFrame& frame) {
    std::unique_lock lock(ingress_);
    // A source hands over the same string for every frame of a device: while the devices stay as they are, its
    // address finds the device again without comparing names.
    if (&ref != lastRef_ || lastDevice_ == nullptr) {
        const auto found = devices_.find(ref);
        if (found == devices_.end()) {
            return;
        }
        lastRef_ = &ref;
        lastDevice_ = &found->second;
    }
    const Device& device = *lastDevice_;
    const double time = clock_.now();
    // A source that reads on the touch queue itself hands the frame on at once, with no task and no second thread,
    // unless frames that came from another thread still wait their turn. The count changes only here, under
    // ingress_, and on the touch queue, which is this thread.
    if (readsOnQueue_ && touchQueue_.isCurrent() && queuedCount_ == 0) {
        if (!checkInto(frame, device, direct_.touches)) {
            markInvalid();
            return;
        }
        invalidFrames_ = 0;
        direct_.time = time;
        // Copied only when it changes: the next frame of the same device finds it in place.
        if (directFrom_ != &device) {
            direct_.device = device;
            directFrom_ = &device;
        }
        directRef_ = &ref;
        directEpoch_ = devicesEpoch_.load(std::memory_order_relaxed);
        lock.unlock();
        if (onFrame) {
            onFrame(direct_.touches, direct_.time, direct_.device);
        }
        return;
    }
    bool valid = false;
    {
        std::lock_guard queued(queuedLock_);
        if (queuedCount_ == queued_.size()) {
            // Full: the oldest frame moves to the front, so that the new one goes at the end in order.
            std::rotate(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(queuedHead_), queued_.end());
            queuedHead_ = 0;
            queued_.emplace_back();
        }
        std::unique_ptr<QueuedFrame>& entry = queued_[(queuedHead_ + queuedCount_) % queued_.size()];
        if (!entry) {
            if (spareFrames_.empty()) {
                entry = std::make_unique<QueuedFrame>();
            } else {
                entry = std::move(spareFrames_.back());
                spareFrames_.pop_back();
            }
        }
        valid = checkInto(frame, device, entry->touches);
        if (valid) {
            entry->time = time;
            entry->device = device;
            ++queuedCount_;
        }
    }
    if (!valid) {
        markInvalid();
        return;
    }
    invalidFrames_ = 0;
    // A task that holds no more than `this` is stored without an allocation. It cannot outlive the input: stop(),
    // which the destructor calls, closes the source and then waits for the touch queue.
    touchQueue_.async([this] { deliverNext(); });
}

// On the touch queue, once for each frame that handle() queued.
void TouchInput::deliverNext() {
    std::unique_ptr<QueuedFrame> frame;
    {
        std::lock_guard lock(queuedLock_);
        if (queuedCount_ == 0) {
            return;
        }
        // Taken out of the ring, so that a frame delivered from inside onFrame (a sync on the queue) is the next.
        frame = std::move(queued_[queuedHead_]);
        queuedHead_ = (queuedHead_ + 1) % queued_.size();
        --queuedCount_;
    }
    if (onFrame) {
        onFrame(frame->touches, frame->time, frame->device);
    }
    std::lock_guard lock(queuedLock_);
    spareFrames_.push_back(std::move(frame));
}

// On the source's thread (the touch queue when the source reads there).
void TouchInput::lost(const std::string& ref) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(ingress_);
        if (devices_.erase(ref) == 0) {
            return;
        }
        forgetLookups();
        std::erase(order_, ref);
        generation = generation_;
    }
    mainQueue_.post(lifetime_, [this, generation] {
        bool anyLeft = true;
        {
            std::lock_guard lock(ingress_);
            // A later start has chosen its devices afresh.
            if (generation != generation_) {
                return;
            }
            anyLeft = !devices_.empty();
        }
        if (!anyLeft && status_ == Status::running) {
            stop();
            setStatus(Status::noTrackpad);
        }
        if (onDeviceLost) {
            onDeviceLost();
        }
    });
}

// Called with ingress_ held, whenever a device is added or removed.
void TouchInput::forgetLookups() {
    devicesEpoch_.fetch_add(1, std::memory_order_release);
    lastRef_ = nullptr;
    lastDevice_ = nullptr;
    directFrom_ = nullptr;
}

// Called with ingress_ held.
void TouchInput::markInvalid() {
    ++invalidFrames_;
    if (invalidFrames_ != invalidFrameLimit) {
        return;
    }
    // The stop belongs to this start: when the main thread has started input again before it runs, the new devices
    // have sent nothing wrong and must keep running.
    mainQueue_.post(lifetime_, [this, generation = generation_] {
        {
            std::lock_guard lock(ingress_);
            if (generation != generation_) {
                return;
            }
        }
        stop();
        setStatus(Status::invalidData);
    });
}

} // namespace ferlune
