#include "SwayCompositor.h"

#include "SwayIpc.h"

#include <nlohmann/json.hpp>

namespace ferlune {

namespace {

std::string text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool flag(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

bool isWindow(const nlohmann::json& node) {
    // Views are containers with a pid; workspaces, outputs and split containers have none.
    const auto pid = node.find("pid");
    return pid != node.end() && pid->is_number_integer() && pid->get<std::int64_t>() > 0;
}

const nlohmann::json* findFocused(const nlohmann::json& node) {
    if (!node.is_object()) {
        return nullptr;
    }
    if (flag(node, "focused")) {
        return &node;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        const auto list = node.find(children);
        if (list == node.end() || !list->is_array()) {
            continue;
        }
        for (const auto& child : *list) {
            if (const auto* found = findFocused(child)) {
                return found;
            }
        }
    }
    return nullptr;
}

// A workspace name in a sway command: quoted, with its quotes and backslashes escaped.
std::string commandQuoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

} // namespace

std::unique_ptr<SwayCompositor> SwayCompositor::connect(const std::string& socketPath,
                                                        CompositorFrontApplication& front) {
    auto ipc = SwayIpc::connect(socketPath);
    if (!ipc) {
        return nullptr;
    }
    return std::unique_ptr<SwayCompositor>(new SwayCompositor(std::move(ipc), front));
}

SwayCompositor::SwayCompositor(std::unique_ptr<SwayIpc> ipc, CompositorFrontApplication& front)
    : ipc_(std::move(ipc)), front_(front) {
    ipc_->subscribe([this](SwayIpc::Event event, const nlohmann::json& body) {
        const std::string change = text(body, "change");
        if (event == SwayIpc::Event::window) {
            const auto container = body.find("container");
            if (change == "focus" && container != body.end() && isWindow(*container)) {
                front_.activeWindowIs(windowOf(*container));
            } else if (change == "close" || change == "move") {
                readTree();
            }
            return;
        }
        readWorkspaces();
        if (change == "focus") {
            // The focus may land on an empty workspace, which has no window event.
            readTree();
        }
    });
    readTree();
    readWorkspaces();
}

SwayCompositor::~SwayCompositor() = default;

void SwayCompositor::readTree() {
    ipc_->send(SwayIpc::Message::getTree, "", [this](const nlohmann::json& tree) {
        if (!tree.is_null()) {
            front_.activeWindowIs(focusedWindow(tree));
        }
    });
}

void SwayCompositor::readWorkspaces() {
    ipc_->send(SwayIpc::Message::getWorkspaces, "", [this](const nlohmann::json& reply) {
        if (!reply.is_null()) {
            workspaces_ = workspacesOf(reply);
        }
    });
}

bool SwayCompositor::step(bool next) {
    if (!workspaces_.current) {
        return false;
    }
    const int to = *workspaces_.current + (next ? 1 : -1);
    if (to < 0 || to >= count()) {
        return false;
    }
    return switchTo(to);
}

bool SwayCompositor::switchTo(int index) {
    if (index < 0 || index >= count() || !ipc_->isOpen()) {
        return false;
    }
    ipc_->send(SwayIpc::Message::runCommand,
               "workspace " + commandQuoted(workspaces_.names[static_cast<std::size_t>(index)]));
    // Told now rather than at sway's event, so that a second step in the same moment goes on from here.
    workspaces_.current = index;
    return true;
}

std::optional<CompositorFrontApplication::Window> SwayCompositor::focusedWindow(const nlohmann::json& tree) {
    const nlohmann::json* focused = findFocused(tree);
    if (focused == nullptr || !isWindow(*focused)) {
        return std::nullopt;
    }
    return windowOf(*focused);
}

CompositorFrontApplication::Window SwayCompositor::windowOf(const nlohmann::json& container) {
    CompositorFrontApplication::Window window;
    window.appID = text(container, "app_id");
    const auto properties = container.find("window_properties");
    if (properties != container.end() && properties->is_object()) {
        window.wmClass = text(*properties, "class");
        window.instance = text(*properties, "instance");
    }
    const auto pid = container.find("pid");
    if (pid != container.end() && pid->is_number_integer()) {
        window.pid = pid->get<std::int64_t>();
    }
    return window;
}

SwayCompositor::Workspaces SwayCompositor::workspacesOf(const nlohmann::json& reply) {
    Workspaces found;
    if (!reply.is_array()) {
        return found;
    }
    std::string output;
    for (const auto& workspace : reply) {
        if (workspace.is_object() && flag(workspace, "focused")) {
            output = text(workspace, "output");
        }
    }
    for (const auto& workspace : reply) {
        if (!workspace.is_object() || text(workspace, "output") != output) {
            continue;
        }
        if (flag(workspace, "focused")) {
            found.current = static_cast<int>(found.names.size());
        }
        found.names.push_back(text(workspace, "name"));
    }
    return found;
}

} // namespace ferlune
