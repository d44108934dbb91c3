// Qt first: Xlib defines macros (Bool, Status) that Qt's headers refuse to follow.
#include <QCoreApplication>
#include <QTimer>

#include "Commands.h"

#include "GestureCore/ActionConfig.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Actions/DesktopLevels.h"
#include "Platform/Actions/Linux/LinuxShortcutsCatalog.h"
#include "Platform/Audio/AppVolume.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Linux/LinuxMediaKeys.h"
#include "Platform/Audio/Linux/PulseOutputVolume.h"
#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Clipboard/ClipWheelView.h"
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Defaults/Linux/QSettingsRecordStore.h"
#include "Platform/Lights/Linux/LinuxDisplayBrightness.h"
#include "Platform/Lights/Linux/LogindSessionBrightness.h"
#include "Platform/Lights/Linux/SysfsKeyboardBacklight.h"
#include "Platform/Media/Linux/LinuxMediaPlayers.h"
#include "Platform/Overlays/AppStripView.h"
#include "Platform/Overlays/HudView.h"
#include "Platform/Pointer/EventMarker.h"
#include "Platform/Pulse/PulseConnection.h"

// Last: they bring Xlib, whose macros would rewrite names in the headers above.
#include "Platform/Desktop/Linux/LinuxApplications.h"
#include "Platform/Desktop/Linux/LinuxDesktopShell.h"
#include "Platform/Desktop/Linux/X11Desktops.h"
#include "Platform/Desktop/Linux/X11FrontApplication.h"
#include "Platform/Desktop/Linux/X11Windows.h"
#include "Platform/Keys/Linux/X11KeyboardLayout.h"
#include "Platform/Keys/Linux/X11KeyboardOutput.h"
#include "Platform/X11/XConnection.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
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

class NoClipboard final : public Clipboard {
public:
    std::int64_t changeCount() override { return 0; }
    std::vector<std::string> types() override { return {}; }
    std::optional<std::string> text() override { return std::nullopt; }
    std::optional<std::string> data(const std::string&) override { return std::nullopt; }
    void writeText(const std::string&) override {}
    void writePng(const std::string&) override {}
};

class NoAppVolume final : public AppVolume {
public:
    std::optional<Result> step(const std::optional<RunningApp>&, bool, bool) override { return std::nullopt; }
    void resetAll() override {}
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
    auto x = XConnection::open();
    auto windows = X11Windows::create();
    if (!x || !windows) {
        std::cerr << "ferlune-tool fire: no X11 display (DISPLAY is not set or the X server cannot be reached)\n";
        return 1;
    }
    int argc = 1;
    char name[] = "ferlune-tool";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    SystemClock& clock = SystemClock::shared();
    MainQueue main;
    SerialQueue audioQueue("ferlune-audio");
    SerialQueue shortcutsQueue("ferlune-shortcuts");
    x->watch();
    EventMarker marker(clock);
    X11KeyboardOutput keyboard(*x, marker);
    auto layout = X11KeyboardLayout::open();
    auto front = X11FrontApplication::create(clock);
    if (!layout || !front) {
        std::cerr << "ferlune-tool fire: the X server lacks the keyboard extension Ferlune needs\n";
        return 1;
    }
    auto sessionBrightness = std::make_shared<LogindSessionBrightness>();
    SysfsKeyboardBacklight keyboardLight(sessionBrightness);
    LinuxDisplayBrightness displayBrightness(sessionBrightness);
    PulseConnection pulse;
    PulseOutputVolume volume(pulse);
    PulseSoundServer sound(pulse);
    // The program's own record of a microphone mute, so that a later run opens what this one muted.
    QSettingsRecordStore records(QSettingsRecordStore::defaultFile());
    AudioDevices audio(sound, records, nullptr, ::getpid());
    LinuxMediaPlayers players;
    HUD* hud = nullptr;
    LinuxMediaKeys mediaKeys(volume, players, audioQueue, main, [&hud](const LevelDisplay& display) {
        if (hud != nullptr) {
            hud->show(display.symbol, display.text, display.level);
        }
    });
    RecordingHudView hudView;
    NoStripView stripView;
    X11Desktops desktops(*x, clock);
    NoAppVolume appVolume;
    LinuxApplications applications(*x, clock);
    const char* currentDesktop = std::getenv("XDG_CURRENT_DESKTOP");
    LinuxDesktopShell shell(keyboard, currentDesktop != nullptr ? currentDesktop : "", ::getpid());
    LinuxShortcutsCatalog shortcuts(LinuxShortcutsCatalog::defaultFolder(), shortcutsQueue, main);
    NoClipboard clipboard;
    // Without a favourites file.
    ClipboardHistory clipboardHistory({clipboard, *front, main, {}, {}});
    NoWheelView wheelView;
    DesktopLevels levels(volume, displayBrightness, keyboardLight, appVolume, audioQueue, main);
    {
        ActionRunner runner(ActionRunner::Backends{
            keyboard,   *layout,   mediaKeys,  levels.controls(), keyboardLight, hudView,   stripView, nullptr,
            desktops,   appVolume, *windows,   applications,      shell,         shortcuts, *front,    audio,
            audioQueue, main,      ::getpid(), clipboardHistory,  wheelView});
        hud = &runner.hud();
        runner.fire(*config, std::nullopt);
        QTimer::singleShot(settleMilliseconds, &application, &QCoreApplication::quit);
        QCoreApplication::exec();
        audioQueue.sync([] {});
        shortcutsQueue.sync([] {});
        hud = nullptr;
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
    SerialQueue unused("ferlune-shortcuts");
    LinuxShortcutsCatalog catalog(LinuxShortcutsCatalog::defaultFolder(), unused, unused);
    for (const std::string& name : catalog.names()) {
        std::cout << name << "\n";
    }
    return 0;
}

} // namespace ferlune::tool
