#pragma once

#include "GestureCore/Rect.h"
#include "GestureCore/WindowLayout.h"
#include "RunningApp.h"
#include "Windows.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ferlune {

// The window commands of corners and flicks: the front application's window to the left or right half of its
// screen, or filling it, and back to where it was before the first move. Main thread.
class WindowMover {
public:
    enum class Result {
        moved,
        restored,
        unchanged,
        // No window in front, the program's own, no window of the application, its frame unreadable, or no screen.
        noWindow,
        // Full screen, its frame unreadable after the move, or it did not move at all.
        cannotMove,
    };

    // One remembered window: its frame before the program first moved it and its last move.
    struct Entry {
        Windows::Id window = 0;
        Rect original;
        // The window was maximized before the first move: the restore maximizes it again.
        bool maximized = false;
        Rect goal;
        Rect result;
    };

    static constexpr std::size_t maxEntries = 30;
    // A remembered window whose frame is further than this from its last move's result was moved by hand.
    static constexpr double movedByHandTolerance = 4;
    // A window whose frame stays within this of where it was did not move at all.
    static constexpr double stuckTolerance = 2;

    // `ownPid` is the program's own process: its windows are never moved.
    WindowMover(Windows& windows, std::int64_t ownPid);

    // `app` the application in front when the gesture began (none:
    // the active window now, which need not say whose it is).
    Result apply(WindowLayout::Placement placement, const std::optional<RunningApp>& app);

    const std::vector<Entry>& saved() const { return saved_; }

private:
    std::optional<Windows::Id> windowOf(std::int64_t pid);
    // The window to act on: the application's, or without one the active window, unless it is the program's own.
    std::optional<Windows::Id> target(const std::optional<RunningApp>& app);
    void remember(Windows::Id window, Rect before, bool wasMaximized, Rect goal, Rect result);
    void forget(Windows::Id window);

    Windows& windows_;
    std::int64_t ownPid_;
    // Oldest first.
    std::vector<Entry> saved_;
};

} // namespace ferlune
