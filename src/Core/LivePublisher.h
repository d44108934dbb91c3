#pragma once

#include "LiveSnapshot.h"
#include "Platform/Concurrency/Lifetime.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Touch/TouchInput.h"

#include <memory>
#include <optional>
#include <vector>

namespace ferlune {

class Executor;
class GestureEngine;

// Shows the live monitor and the trackpad drawings the latest frame: while some view watches, at most 30 snapshots
// a second and every lift, and never one equal to the snapshot sent last. The snapshot is made on the touch queue
// and replaces `live` on the main queue, which sees no change notification for an equal one.
//
// Threads: touch queue, except showSurface (main thread). It has no lock and needs none.
class LivePublisher {
public:
    // The live monitor gets at most this many snapshots a second (lift frames always).
    static constexpr double interval = 1.0 / 30;

    // `live` and `main` must outlive the publisher; the main queue's tasks do nothing once it is gone.
    LivePublisher(Published<LiveSnapshot>& live, Executor& main);
    ~LivePublisher();

    LivePublisher(const LivePublisher&) = delete;
    LivePublisher& operator=(const LivePublisher&) = delete;

    // Whether snapshots are sent at all. Off at first.
    void setEnabled(bool on);
    // A frame of `device` at `time` (uptime seconds), after `engine` took it. Defined here so that a frame costs
    // no call while no view watches, as nearly always.
    void frame(const std::vector<TouchPoint>& touches, double time, const GestureEngine& engine,
               const TouchInput::Device& device) {
        if (enabled_) {
            offer(touches, time, engine, device);
        }
    }
    // The main thread changed `live` behind the publisher's back: the next snapshot is sent even when it equals the
    // last one sent.
    void forgetSent();
    // Main thread: the surface of the trackpad that touch input started with, drawn until its frames arrive. The
    // caller then lets the touch queue forgetSent().
    void showSurface(double width, double height);

private:
    void offer(const std::vector<TouchPoint>& touches, double time, const GestureEngine& engine,
               const TouchInput::Device& device);

    Published<LiveSnapshot>& live_;
    Executor& main_;

    // Touch queue only.
    bool enabled_ = false;
    double lastPublish_ = 0;
    std::optional<LiveSnapshot> lastSent_;

    // The main queue's tasks do nothing once the publisher is gone.
    Lifetime lifetime_;
};

} // namespace ferlune
