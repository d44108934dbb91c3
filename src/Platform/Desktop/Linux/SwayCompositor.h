#pragma once

#include "CompositorFrontApplication.h"
#include "Platform/Desktop/Desktops.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class SwayIpc;

// sway through its IPC socket: the application in front, told to a CompositorFrontApplication as the focus moves,
// and the workspaces of the focused output as the desktops. What sway says is kept as it comes; nothing here waits
// for an answer. Main thread.
class SwayCompositor final : public Desktops {
public:
    struct Workspaces {
        // The focused output's workspaces, in sway's order.
        std::vector<std::string> names;
        std::optional<int> current;

        friend bool operator==(const Workspaces&, const Workspaces&) = default;
    };

    // None when sway's socket does not answer. `front` must outlive the compositor.
    static std::unique_ptr<SwayCompositor> connect(const std::string& socketPath, CompositorFrontApplication& front);
    ~SwayCompositor() override;

    bool step(bool next) override;
    std::optional<int> current() override { return workspaces_.current; }
    int count() override { return static_cast<int>(workspaces_.names.size()); }
    bool switchTo(int index) override;

    // The focused window of a GET_TREE reply; none when the focus is on an empty workspace.
    static std::optional<CompositorFrontApplication::Window> focusedWindow(const nlohmann::json& tree);
    // What a window container says of its application.
    static CompositorFrontApplication::Window windowOf(const nlohmann::json& container);
    // The focused output's workspaces of a GET_WORKSPACES reply.
    static Workspaces workspacesOf(const nlohmann::json& reply);

private:
    SwayCompositor(std::unique_ptr<SwayIpc> ipc, CompositorFrontApplication& front);
    void readTree();
    void readWorkspaces();

    std::unique_ptr<SwayIpc> ipc_;
    CompositorFrontApplication& front_;
    Workspaces workspaces_;
};

} // namespace ferlune
