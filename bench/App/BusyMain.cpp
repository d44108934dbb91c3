#include "BusyMain.h"

#include "App/AppDelegate.h"
#include "App/Linux/LinuxDesktop.h"
#include "Core/Coordinator.h"
#include "Core/LoginItem.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Core/UserDefaults.h"
#include "Platform/Clipboard/Clip.h"
#include "ScreenshotPng.h"
#include "UI/Overlays/ClipWheelWidget.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace ferlune::bench {

namespace {

// A screenshot-sized PNG, each one different.
std::string screenshot(int seed) {
    return screenshotPng(QSize(1920, 1080), seed, 47, 24);
}

// Times the repaints of the widget it watches: its update requests and its window's exposures, handled here as
// they would be without the filter.
class PaintTimer final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest && event->type() != QEvent::Expose) {
            return false;
        }
        const Nanos start = monotonicNow();
        const bool handled = watched->event(event);
        times.push_back(static_cast<double>(monotonicNow() - start) / 1e6);
        return handled;
    }

    void watch(QWidget& widget) {
        widget.installEventFilter(this);
        // Its window, also when it is not mapped yet (the clip wheel waits for its first frame).
        widget.winId();
        if (QWindow* window = widget.windowHandle()) {
            window->installEventFilter(this);
        }
    }

    std::vector<double> times;
};

} // namespace

struct BusyMain::State {
    QTemporaryDir folder;
    std::unique_ptr<FileUserDefaults> defaults;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<PermissionMonitor> permission;
    std::unique_ptr<LoginItem> login;
    std::unique_ptr<AppDelegate> delegate;
    // A stand-in for the browser in front: the tab keys the slides post go to it, as they would to the browser,
    // not to the settings window.
    QWidget front;
    std::vector<Clip> clips;
    std::size_t selected = 0;
    QTimer wheelSteps;
    PaintTimer wheelPaints;
    PaintTimer windowPaints;
};

BusyMain::BusyMain(Parts parts) : parts_(parts), state_(std::make_unique<State>()) {}

BusyMain::~BusyMain() {
    state_->wheelSteps.stop();
    state_->front.hide();
    parts_.wheel.orderOut();
    // The window goes with the delegate, before the services it shows.
    state_->delegate.reset();
}

std::optional<std::string> BusyMain::start() {
    State& s = *state_;
    if (!s.folder.isValid()) {
        return "no temporary folder for the settings window's files";
    }
    const std::filesystem::path folder = s.folder.path().toStdString();
    s.defaults = std::make_unique<FileUserDefaults>(folder / "defaults.json");
    s.store = std::make_unique<SettingsStore>(folder / "settings.json", parts_.main, parts_.desktop.clock());
    s.permission = std::make_unique<PermissionMonitor>([] { return true; }, parts_.main);
    s.login = std::make_unique<LoginItem>(folder / "autostart.desktop", "/bin/true");
    s.delegate = std::make_unique<AppDelegate>(AppDelegate::Services{
        .main = parts_.main,
        .store = *s.store,
        .coordinator = parts_.coordinator,
        .permission = *s.permission,
        .login = *s.login,
        .defaults = *s.defaults,
        .desktop = parts_.desktop.delegateDesktop(),
        .quit = [] {},
    });
    if (parts_.settingsWindow) {
        s.delegate->openSettings();
        if (QWidget* window = s.delegate->settingsWindow()) {
            s.windowPaints.watch(*window);
        }
    }

    for (int i = 0; i < screenshots; ++i) {
        s.clips.push_back(Clip{Uuid::random(), ClipItem::image(screenshot(i)), std::nullopt, 0});
        s.clips.push_back(Clip{Uuid::random(), ClipItem::text("clip " + std::to_string(i)), std::nullopt, 0});
    }
    parts_.wheel.setModel(ClipWheelModel{s.clips, 0, 0, false});
    parts_.wheel.orderFront();
    s.wheelPaints.watch(parts_.wheel);
    QObject::connect(&s.wheelSteps, &QTimer::timeout, [this] {
        State& state = *state_;
        state.selected = (state.selected + 1) % state.clips.size();
        parts_.wheel.setModel(ClipWheelModel{state.clips, 0, state.selected, false});
    });
    s.wheelSteps.start(wheelStepMS);

    // Clear of the settings window (centred on the screen) and the wheel, so that neither is covered.
    s.front.setWindowTitle(QStringLiteral("Firefox ESR"));
    s.front.setGeometry(0, 0, 200, 100);
    s.front.show();
    s.front.activateWindow();
    return std::nullopt;
}

std::vector<double> BusyMain::wheelPaints() const {
    return state_->wheelPaints.times;
}

std::vector<double> BusyMain::windowPaints() const {
    return state_->windowPaints.times;
}

} // namespace ferlune::bench
