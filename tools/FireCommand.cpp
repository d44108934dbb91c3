// The project's own headers first: Qt's keyword macros ("slots") would otherwise rewrite names in them.
#include "Commands.h"

#include "App/Linux/LinuxDesktop.h"
#include "GestureCore/ActionConfig.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Clipboard/ClipWheelView.h"
#include "Platform/Overlays/AppStripView.h"
#include "Platform/Overlays/HudView.h"

#include <QCoreApplication>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

namespace ferlune::tool {
namespace {

// How long the command may keep working after it was fired (launches, queued audio work, a desktop switch's
// wait) before its message is read.
constexpr int settleMilliseconds = 1000;

int fail(const std::string& message) {
    std::cerr << "ferlune-tool fire: " << message << "\n";
    return 2;
}

// The on-screen display's window for a program without one: it keeps what it was last asked to show.
class RecordingHudView final : public HudView {
public:
    void setContent(const std::optional<HudImage>& image, const std::string& text, std::optional<double>) override {
        shown = true;
        symbol = image ? std::optional(image->symbol) : std::nullopt;
        message = text;
    }
    std::optional<Rect> mainScreenVisibleFrame() override { return Rect{0, 0, 1440, 900}; }
    void moveTo(Point) override {}
    bool isVisible() const override { return visible; }
    void orderFront() override { visible = true; }
    void orderOut() override { visible = false; }
    void fadeOut(double) override {}
    bool prefersReducedMotion() const override { return true; }
    void announce(const std::string&) override {}

    bool shown = false;
    bool visible = false;
    std::optional<std::string> symbol;
    std::string message;
};

class NoStripView final : public AppStripView {
public:
    void setContent(const std::vector<Item>&, const std::string&) override {}
    std::optional<Size> fittingSize() override { return std::nullopt; }
    std::optional<Rect> mainScreenVisibleFrame() override { return std::nullopt; }
    void moveTo(Point) override {}
    void orderFront() override {}
    void orderOut() override {}
};

// Commands never show the clip wheel nor touch the clipboard.
class NoWheelView final : public ClipWheelView {
public:
    void setModel(const ClipWheelModel&) override {}
    std::optional<Rect> mainScreenVisibleFrame() override { return std::nullopt; }
    void moveTo(Point) override {}
    bool isVisible() const override { return false; }
    void orderFront() override {}
    void orderOut() override {}
    void fadeOut(double) override {}
};

// The action configuration in `path`, or none after a message naming the problem.
std::optional<ActionConfig> readAction(const std::string& path, int& status) {
    status = 2;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot read " + path);
        return std::nullopt;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto json = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (json.is_discarded()) {
        fail(path + " is not JSON");
        return std::nullopt;
    }
    if (!json.is_object()) {
        fail(path + " is not an action configuration: it is not a JSON object");
        return std::nullopt;
    }
    const auto kind = json.find("kind");
    if (kind == json.end()) {
        fail(path + " is not an action configuration: it has no \"kind\"");
        return std::nullopt;
    }
    if (!kind->is_string() || !fromRawValue<ActionKind>(kind->get<std::string>())) {
        fail(path + " is not an action configuration: unknown kind " + kind->dump());
        return std::nullopt;
    }
    return ActionConfig::fromJson(json);
}

} // namespace

int fireCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "usage: ferlune-tool fire ACTION.json\n";
        return 2;
    }
    int status = 0;
    const auto config = readAction(args[0], status);
    if (!config) {
        return status;
    }
    auto desktop = LinuxDesktop::connect();
    if (!desktop) {
        std::cerr << "ferlune-tool fire: no X11 display (DISPLAY is not set or the X server cannot be reached)\n";
        return 1;
    }
    int argc = 1;
    char name[] = "ferlune-tool";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    RecordingHudView hudView;
    NoStripView stripView;
    NoWheelView wheelView;
    // Without a favourites file; the user's microphone record is the program's own, so that a later run opens
    // what this one muted.
    if (const auto problem = desktop->open(
            {.overlays = ActionRunner::Overlays{.hud = hudView, .strip = stripView, .wheel = wheelView}})) {
        std::cerr << "ferlune-tool fire: " << *problem << "\n";
        return 1;
    }
    // One command is fired: the desktop entries it may need are read before it.
    desktop->queues().entries.sync([] {});
    {
        ActionRunner runner(desktop->runnerBackends());
        desktop->showLevelsOn(&runner.hud());
        runner.fire(*config, std::nullopt);
        QTimer::singleShot(settleMilliseconds, &application, &QCoreApplication::quit);
        QCoreApplication::exec();
        desktop->finishQueuedWork();
    }
    nlohmann::ordered_json line = nullptr;
    if (hudView.shown) {
        line = nlohmann::ordered_json{{"text", hudView.message}, {"symbol", nullptr}};
        if (hudView.symbol) {
            line["symbol"] = *hudView.symbol;
        }
    }
    std::cout << line.dump() << "\n";
    return 0;
}

int shortcutsCommand(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::cerr << "usage: ferlune-tool shortcuts\n";
        return 2;
    }
    for (const std::string& name : LinuxDesktop::shortcutNames()) {
        std::cout << name << "\n";
    }
    return 0;
}

} // namespace ferlune::tool
