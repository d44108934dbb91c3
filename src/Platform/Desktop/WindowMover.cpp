#include "WindowMover.h"

#include "FrontApplication.h"
#include "GestureCore/WindowLayout.h"

#include <algorithm>
#include <cmath>

namespace ferlune {
namespace {

double overlapArea(Rect a, Rect b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return width > 0 && height > 0 ? width * height : 0;
}

} // namespace

WindowMover::WindowMover(Windows& windows, FrontApplication& front, std::int64_t ownPid)
    : windows_(windows), front_(front), ownPid_(ownPid) {}

std::optional<Windows::Id> WindowMover::windowOf(std::int64_t pid) {
    if (const auto active = windows_.active(); active && windows_.ownerPid(*active) == pid) {
        return active;
    }
    const auto all = windows_.list();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (windows_.ownerPid(*it) == pid && windows_.isNormal(*it) && !windows_.state(*it).hidden) {
            return *it;
        }
    }
    return std::nullopt;
}

WindowMover::Result WindowMover::apply(ActionKind kind, const std::optional<RunningApp>& app) {
    const auto placement = WindowLayout::placement(kind);
    if (!placement) {
        return Result::noWindow;
    }
    const auto owner = app ? app : front_.current();
    // The program's own windows (settings, tutorial) are known by the process, not by a desktop entry that two
    // unrelated applications may both lack.
    if (!owner || owner->pid < 1 || owner->pid == ownPid_) {
        return Result::noWindow;
    }
    const auto window = windowOf(owner->pid);
    if (!window) {
        return Result::noWindow;
    }
    if (windows_.state(*window).fullScreen) {
        return Result::cannotMove;
    }
    const auto current = windows_.frame(*window);
    if (!current) {
        return Result::noWindow;
    }
    const auto screens = windows_.screens();
    if (screens.empty()) {
        return Result::noWindow;
    }
    // The screen that shows the larger part of the window; the earlier screen wins a tie.
    const Windows::Screen* screen = &screens.front();
    double best = overlapArea(screen->frame, *current);
    for (const auto& candidate : screens) {
        const double area = overlapArea(candidate.frame, *current);
        if (area > best) {
            best = area;
            screen = &candidate;
        }
    }

    auto entryOf = [this](Windows::Id id) {
        return std::find_if(saved_.begin(), saved_.end(), [id](const Entry& e) { return e.window == id; });
    };
    if (auto stale = entryOf(*window);
        stale != saved_.end() && !WindowLayout::roughlyEqual(stale->result, *current, movedByHandTolerance)) {
        saved_.erase(stale);
    }
    std::optional<Rect> original;
    std::optional<WindowLayout::LastPlacement> last;
    if (auto entry = entryOf(*window); entry != saved_.end()) {
        original = entry->original;
        last = WindowLayout::LastPlacement{entry->goal, entry->result};
    }

    const auto decision = WindowLayout::decide(*placement, *current, screen->visible, original, last);
    switch (decision.kind) {
    case WindowLayout::Decision::Kind::move: {
        windows_.moveResize(*window, decision.frame);
        const auto after = windows_.frame(*window);
        if (!after) {
            return Result::cannotMove;
        }
        remember(*window, *current, decision.frame, *after);
        if (std::abs(after->x - decision.frame.x) <= arrivalTolerance &&
            std::abs(after->y - decision.frame.y) <= arrivalTolerance) {
            return Result::moved;
        }
        return WindowLayout::roughlyEqual(*after, *current, stuckTolerance) ? Result::cannotMove : Result::moved;
    }
    case WindowLayout::Decision::Kind::restore:
        windows_.moveResize(*window, decision.frame);
        forget(*window);
        return Result::restored;
    case WindowLayout::Decision::Kind::nothing:
        return Result::unchanged;
    }
    return Result::unchanged;
}

void WindowMover::remember(Windows::Id window, Rect before, Rect goal, Rect result) {
    for (Entry& entry : saved_) {
        if (entry.window == window) {
            entry.goal = goal;
            entry.result = result;
            return;
        }
    }
    saved_.push_back(Entry{window, before, goal, result});
    if (saved_.size() > maxEntries) {
        saved_.erase(saved_.begin(), saved_.begin() + static_cast<std::ptrdiff_t>(saved_.size() - maxEntries));
    }
}

void WindowMover::forget(Windows::Id window) {
    std::erase_if(saved_, [window](const Entry& e) { return e.window == window; });
}

} // namespace ferlune
