#pragma once

#include "Platform/Desktop/Windows.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ferlune {

// The windows and screens of the simulated desktop. Windows take the frame they are asked for unless a window's
// `answer` says otherwise; every request is recorded.
class SimWindows final : public Windows {
public:
    struct Window {
        Id id = 0;
        std::optional<std::int64_t> pid{};
        Rect frame{};
        int desktop = 0;
        bool normal = true;
        State state{};
        // The frame a move-resize request ends in, given the request and the frame before; none takes the request.
        std::function<Rect(Rect requested, Rect before)> answer{};
        // The frame can no longer be read (the window went away without the list knowing yet).
        bool unreadable = false;
    };

    // Bottom-most first.
    std::vector<Window> windows;
    std::optional<Id> activeWindow;
    std::vector<Screen> screenList{Screen{Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 900}}};
    std::optional<bool> showing = false;
    // The window manager takes iconify requests and does nothing (i3).
    bool ignoresIconify = false;

    std::vector<std::pair<Id, Rect>> moveRequests;
    std::vector<Id> maximizeRequests;
    std::vector<Id> activations;
    std::vector<Id> iconified;
    // Activating a window on another desktop switches there, as window managers do.
    std::function<void(int desktop)> onDesktopSwitch;

    Window& add(Window window) {
        windows.push_back(std::move(window));
        return windows.back();
    }
    Window* find(Id id) {
        for (Window& w : windows) {
            if (w.id == id) {
                return &w;
            }
        }
        return nullptr;
    }

    std::vector<Id> list() override {
        std::vector<Id> ids;
        for (const Window& w : windows) {
            ids.push_back(w.id);
        }
        return ids;
    }
    std::optional<Id> active() override { return activeWindow; }
    std::optional<std::int64_t> ownerPid(Id id) override {
        const Window* w = find(id);
        return w != nullptr ? w->pid : std::nullopt;
    }
    bool isNormal(Id id) override {
        const Window* w = find(id);
        return w != nullptr && w->normal;
    }
    std::optional<int> desktop(Id id) override {
        const Window* w = find(id);
        return w != nullptr ? std::optional(w->desktop) : std::nullopt;
    }
    std::optional<Rect> frame(Id id) override {
        const Window* w = find(id);
        return w != nullptr && !w->unreadable ? std::optional(w->frame) : std::nullopt;
    }
    State state(Id id) override {
        const Window* w = find(id);
        return w != nullptr ? w->state : State{};
    }
    bool moveResize(Id id, Rect requested) override {
        moveRequests.emplace_back(id, requested);
        Window* w = find(id);
        if (w == nullptr) {
            return false;
        }
        w->state.maximized = false;
        w->frame = w->answer ? w->answer(requested, w->frame) : requested;
        return true;
    }
    bool maximize(Id id) override {
        maximizeRequests.push_back(id);
        Window* w = find(id);
        if (w == nullptr) {
            return false;
        }
        w->state.maximized = true;
        if (!screenList.empty()) {
            w->frame = screenList.front().visible;
        }
        return true;
    }
    bool activate(Id id) override {
        activations.push_back(id);
        Window* w = find(id);
        if (w == nullptr) {
            return false;
        }
        w->state.hidden = false;
        activeWindow = id;
        if (onDesktopSwitch && w->desktop != allDesktops) {
            onDesktopSwitch(w->desktop);
        }
        // To the top of the stacking order.
        Window raised = *w;
        std::erase_if(windows, [id](const Window& other) { return other.id == id; });
        windows.push_back(std::move(raised));
        return true;
    }
    bool iconify(Id id) override {
        iconified.push_back(id);
        Window* w = find(id);
        if (w == nullptr) {
            return false;
        }
        if (ignoresIconify) {
            return true;
        }
        w->state.hidden = true;
        if (activeWindow == id) {
            activeWindow.reset();
        }
        return true;
    }
    std::optional<bool> showingDesktop() override { return showing; }
    bool setShowingDesktop(bool on) override {
        showing = on;
        return true;
    }
    std::vector<Screen> screens() override { return screenList; }
};

} // namespace ferlune
