#pragma once

#include "GestureCore/EnumTable.h"
#include "GestureCore/TouchPoint.h"
#include "Platform/Concurrency/Lifetime.h"
#include "TouchDeviceSource.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ferlune {

class Clock;
class Executor;

// The only source of touches. It picks the trackpads among the source's devices, checks every frame they send,
// converts the touching contacts to millimetres, stamps the frame with the time and hands it, with its device, to
// `onFrame` on the touch queue. It stops itself when a device keeps sending nonsense.
//
// Threads: start, stop and the status live on the main thread; frames arrive on the source's thread and are
// checked there under `ingress_`; `onFrame` runs on the touch queue, in frame order. A source that reads on the
// touch queue itself (the evdev reader does) has its frames delivered right there, without a task.
class TouchInput {
public:
    enum class Status {
        notStarted,
        running,
        // Devices cannot be looked for, or none of the selected trackpads could be opened.
        unavailable,
        // No device list, or no device passed the selection.
        noTrackpad,
        // Input stopped after `invalidFrameLimit` invalid frames in a row.
        invalidData,
    };
    // A device as the check for new trackpads compares them: a trackpad that comes back under another node keeps
    // its id, and only its node tells that it must be opened again.
    using DeviceKey = std::pair<std::uint64_t, std::string>;
    using Device = TouchDevice;
    using FrameCallback = std::function<void(const std::vector<TouchPoint>& touches, double time, const Device&)>;
    using StatusCallback = std::function<void(Status)>;

    // More contacts than this make a frame invalid.
    static constexpr std::size_t maxContacts = 20;
    // Normalised positions may lie this far outside 0 ... 1 before a frame counts as invalid.
    static constexpr double positionSlack = 0.1;
    static constexpr int invalidFrameLimit = 50;
    // The surfaces accepted as trackpads, in mm, ends included.
    static constexpr double minWidthMM = 70;
    static constexpr double maxWidthMM = 250;
    static constexpr double minHeightMM = 40;
    static constexpr double maxHeightMM = 200;

    // `touchQueue` receives the frames; `mainQueue` the stop after a run of invalid frames; `clock` stamps frames.
    TouchInput(TouchDeviceSource& source, Executor& touchQueue, Executor& mainQueue, const Clock& clock);
    // Stops input; waits for the touch queue. Like stop(), never on the touch queue.
    ~TouchInput();

    TouchInput(const TouchInput&) = delete;
    TouchInput& operator=(const TouchInput&) = delete;

    // Set both before the first start.
    FrameCallback onFrame;
    // Called synchronously on the thread that changes the status (the main thread), on every change.
    StatusCallback onStatusChange;
    // Called on the main thread when a running device was lost; runningDevices() no longer holds it. When it was
    // the last one, input has stopped and the status says `noTrackpad`.
    std::function<void()> onDeviceLost;

    Executor& queue() const { return touchQueue_; }
    Status status() const { return status_; }
    bool includeExternal() const { return includeExternal_; }

    // (Re)starts input on the trackpads selected now. Main thread. A restart reports `notStarted` (from the stop,
    // when it was running) and then the new status.
    void start(bool includeExternal);
    // Stops input; every frame already queued has been delivered when it returns. Main thread, never on the touch
    // queue. Leaves `unavailable`, `noTrackpad` and `invalidData` as they are.
    void stop();

    // Ids of the devices started by the last start; empty when stopped.
    std::set<std::uint64_t> runningIDs() const;
    // The devices started by the last start, in selection order.
    std::vector<Device> runningDevices() const;
    // Ids of the devices a fresh start with the same switch would pick now, whether or not they would open;
    // empty when there is no device list.
    std::set<std::uint64_t> connectedIDs(bool includeExternal);
    // The same as keys of id and node, for runningDevices() and for a fresh selection.
    std::set<DeviceKey> runningKeys() const;
    std::set<DeviceKey> connectedKeys(bool includeExternal);

    // Why selection drops `candidate`; none when it is kept.
    static std::optional<std::string> rejection(const TouchDeviceCandidate& candidate, bool includeExternal);
    // The candidates that pass selection, in the given order.
    static std::vector<Device> select(const std::vector<TouchDeviceCandidate>& candidates, bool includeExternal);
    // The touches of a valid frame in mm (the touching contacts, in order), or none when the frame is invalid.
    static std::optional<std::vector<TouchPoint>> check(const RawTouchFrame& frame, const Device& device);

private:
    // A checked frame on its way to `onFrame`.
    struct QueuedFrame {
        std::vector<TouchPoint> touches;
        double time = 0;
        Device device;
    };

    // check() into `touches`, which keeps its capacity; false when the frame is invalid.
    static bool checkInto(const RawTouchFrame& frame, const Device& device, std::vector<TouchPoint>& touches);
    void handle(const std::string& ref, const RawTouchFrame& frame);
    [[gnu::noinline]] void directInvalid();
    [[gnu::noinline]] void handleLocked(const std::string& ref, const RawTouchFrame& frame);
    void deliverNext();
    void lost(const std::string& ref);
    void forgetLookups();
    void markInvalid();
    void setStatus(Status status);

    TouchDeviceSource& source_;
    Executor& touchQueue_;
    Executor& mainQueue_;
    const Clock& clock_;
    // The source calls handle() on the touch queue itself.
    const bool readsOnQueue_;

    Status status_ = Status::notStarted;
    bool includeExternal_ = true;

    // Guards the fields below, between the source's thread and the main thread.
    mutable std::mutex ingress_;
    std::map<std::string, Device> devices_;
    // Devices in selection order, for runningDevices.
    std::vector<std::string> order_;
    int invalidFrames_ = 0;
    // Counts starts; the stop after invalid frames belongs to the start it was counted in.
    std::uint64_t generation_ = 0;
    // The last frame's device: the source's string it came with and the entry of `devices_` it found (entries keep
    // their place until removed, which forgets both).
    const std::string* lastRef_ = nullptr;
    const Device* lastDevice_ = nullptr;

    // Frames handed to the touch queue and not yet delivered, a ring with the oldest at `queuedHead_`: each one
    // has its task on the queue, and the tasks take them in order. Entries come back to `spareFrames_` once
    // delivered, with their buffers, so that a frame allocates nothing once the ring has grown as deep as the
    // queue ever gets.
    std::mutex queuedLock_;
    std::vector<std::unique_ptr<QueuedFrame>> queued_;
    std::size_t queuedHead_ = 0;
    // Written under both locks; read without them by the direct path.
    std::atomic<std::size_t> queuedCount_ = 0;
    std::vector<std::unique_ptr<QueuedFrame>> spareFrames_;
    // The frame being delivered directly on the touch queue, and the entry of `devices_` its device was copied
    // from; touched only there, under ingress_.
    QueuedFrame direct_;
    const Device* directFrom_ = nullptr;
    // Counts changes of `devices_` (under ingress_, read without it). While it stays at `directEpoch_` and frames
    // keep coming with the string at `directRef_`, the device in `direct_` is still the one the string names and no
    // invalid frame is being counted, so the direct path takes no lock. The last two are the touch queue's own.
    std::atomic<std::uint64_t> devicesEpoch_ = 0;
    std::uint64_t directEpoch_ = 0;
    const std::string* directRef_ = nullptr;

    // Blocks queued for later do nothing once the input is gone.
    Lifetime lifetime_;
};

template <> struct EnumNames<TouchInput::Status> {
    static constexpr std::array<EnumRow<TouchInput::Status>, 5> rows{{
        {TouchInput::Status::notStarted, "notStarted"},
        {TouchInput::Status::running, "running"},
        {TouchInput::Status::unavailable, "unavailable"},
        {TouchInput::Status::noTrackpad, "noTrackpad"},
        {TouchInput::Status::invalidData, "invalidData"},
    }};
};

} // namespace ferlune
