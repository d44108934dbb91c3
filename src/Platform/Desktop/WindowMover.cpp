#include "WindowMover.h"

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

WindowMover::WindowMover(Windows& windows, std::int64_t ownPid) : windows_(windows), ownPid_(ownPid) {}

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

std::optional<Windows::Id> WindowMover::target(const std::optional<RunningApp>& app) {
    // The program's own windows (settings, tutorial) are known by the process, not by a desktop entry that two
    // unrelated applications may both lack.
    if (app && app->pid >= 1) {
        return app->pid == ownPid_ ? std::nullopt : windowOf(app->pid);
    }
    // A window that does not say whose it is (an Xt program, a client over ssh) is still the user's window to
    // move; only a window of our own process is left alone.
    const auto active = windows_.active();
    if (!active || windows_.ownerPid(*active) == ownPid_) {
        return std::nullopt;
    }
    return active;
}

WindowMover::Result WindowMover::apply(WindowLayout::Placement placement, const std::optional<RunningApp>& app) {
    const auto window = target(app);
    if (!window) {
        return Result::noWindow;
    }
    const Windows::State state = windows_.state(*window);
    if (state.fullScreen) {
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
    // A window away from where it was seen after the last move was moved by hand since, unless it is where it was
    // asked to go: a manager may still have been placing it when it was seen (fluxbox moves, then resizes).
    if (auto stale = entryOf(*window); stale != saved_.end() &&
                                       !WindowLayout::roughlyEqual(stale->result, *current, movedByHandTolerance) &&
                                       !WindowLayout::roughlyEqual(stale->goal, *current, movedByHandTolerance)) {
        saved_.erase(stale);
    }
    std::optional<Rect> original;
    std::optional<WindowLayout::LastPlacement> last;
    bool wasMaximized = false;
    if (auto entry = entryOf(*window); entry != saved_.end()) {
        original = entry->original;
        wasMaximized = entry->maximized;
        last = WindowLayout::LastPlacement{entry->goal, entry->result};
    }

    const auto decision = WindowLayout::decide(placement, *current, screen->visible, original, last);
    switch (decision.kind) {
    case WindowLayout::Decision::Kind::move: {
        windows_.moveResize(*window, decision.frame);
        const auto after = windows_.frame(*window);
        if (!after) {
            return Result::cannotMove;
        }
        // A window that refused the move (a tiled window) was not placed: remembered as placed, it would read as
        // already there, and the next fill would "restore" it without a word. A frame that did not change at all
        // refused, even where its corner already was where the move asked (a tiled window on the left half).
        if (WindowLayout::roughlyEqual(*after, *current, stuckTolerance)) {
            return Result::cannotMove;
        }
        remember(*window, *current, state.maximized, decision.frame, *after);
        return Result::moved;
    }
    case WindowLayout::Decision::Kind::restore: {
        windows_.moveResize(*window, decision.frame);
        if (wasMaximized) {
            windows_.maximize(*window);
        }
        forget(*window);
        return Result::restored;
    }
    case WindowLayout::Decision::Kind::nothing:
        return Result::unchanged;
    }
    return Result::unchanged;
}

void WindowMover::remember(Windows::Id window, Rect before, bool wasMaximized, Rect goal, Rect result) {
    for (Entry& entry : saved_) {
        if (entry.window == window) {
            entry.goal = goal;
            entry.result = result;
            return;
        }
    }
    saved_.push_back(Entry{window, before, wasMaximized, goal, result});
    if (saved_.size() > maxEntries) {
        saved_.erase(saved_.begin(), saved_.begin() + static_cast<std::ptrdiff_t>(saved_.size() - maxEntries));
    }
}

void WindowMover::forget(Windows::Id window) {
    std::erase_if(saved_, [window](const Entry& e) { return e.window == window; });
}

} // namespace ferlune
