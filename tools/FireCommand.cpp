// The project's own headers first: Qt's keyword macros ("slots") would otherwise rewrite names in them.
#include "Commands.h"

#include "App/Linux/LinuxDesktop.h"
#include "GestureCore/ActionConfig.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Clipboard/ClipWheelView.h"
#include "Platform/Overlays/AppStripView.h"
#include "Platform/Overlays/HudView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace ferlune::tool {
namespace {

// The longest a command may keep working after it was fired (a window manager that does not answer, a locker
// that takes its time) before its message is read.
constexpr qint64 longestWaitMilliseconds = 10000;
// How often the command's work in flight is looked at.
constexpr unsigned long lookMilliseconds = 10;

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

// An executor in front of one of the program's queues that knows whether work given to it is still to run: queued
// tasks, and timers neither run nor cancelled.
class WatchedExecutor final : public Executor {
public:
    explicit WatchedExecutor(Executor& inner) : inner_(inner) {}

    void async(Task task) override {
        ++queued_;
        inner_.async([this, task = std::move(task)] {
            task();
            --queued_;
        });
    }
    void sync(Task task) override { inner_.sync(std::move(task)); }
    DelayedTask after(double seconds, Task task) override {
        // The caller's handle is ours: the timer claims it as it starts, and says so under the lock that idle()
        // looks under, so that one just begun is never taken for one cancelled.
        const DelayedTask handle(std::make_shared<std::atomic<bool>>(false));
        auto timer = std::make_shared<Timer>();
        timer->handle = handle;
        inner_.after(seconds, [this, timer, task = std::move(task)] {
            bool runs = false;
            {
                std::lock_guard lock(mutex_);
                runs = timer->handle.claimToRun();
                timer->started = runs;
            }
            if (runs) {
                task();
            }
            timer->finished.store(true);
        });
        std::lock_guard lock(mutex_);
        timers_.push_back(std::move(timer));
        return handle;
    }
    bool isCurrent() const override { return inner_.isCurrent(); }

    bool idle() {
        std::lock_guard lock(mutex_);
        // A timer is over once it ran, or once it was cancelled before it could start.
        std::erase_if(timers_, [](const std::shared_ptr<Timer>& timer) {
            return timer->finished.load() || (timer->handle.isCancelled() && !timer->started);
        });
        return queued_ == 0 && timers_.empty();
    }

private:
    struct Timer {
        DelayedTask handle;
        bool started = false;
        std::atomic<bool> finished = false;
    };

    Executor& inner_;
    std::atomic<int> queued_ = 0;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Timer>> timers_;
};

// The desktop's views and the screen lock, knowing whether a lock is still under way.
class WatchedShell final : public DesktopShell {
public:
    explicit WatchedShell(DesktopShell& inner) : inner_(inner) {}

    bool canRun(Command command) override { return inner_.canRun(command); }
    bool run(Command command) override { return inner_.run(command); }
    void lockScreen(std::function<void(bool locked)> done) override {
        ++locking_;
        inner_.lockScreen([this, done = std::move(done)](bool locked) {
            done(locked);
            --locking_;
        });
    }

    bool idle() const { return locking_ == 0; }

private:
    DesktopShell& inner_;
    std::atomic<int> locking_ = 0;
};

// The tool's standard input, output and error on the null device while it lives, so that the programs a command
// starts inherit none of them: whoever reads the tool's output is not kept waiting until they end. Its own output
// comes back as it goes.
class DetachedOutput {
public:
    DetachedOutput() {
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            saved_.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
            if (devNull >= 0 && saved_.back() >= 0) {
                ::dup2(devNull, fd);
            }
        }
        if (devNull >= 0) {
            ::close(devNull);
        }
    }
    ~DetachedOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 0; fd < static_cast<int>(saved_.size()); ++fd) {
            if (saved_[fd] >= 0) {
                ::dup2(saved_[fd], fd);
                ::close(saved_[fd]);
            }
        }
    }
    DetachedOutput(const DetachedOutput&) = delete;
    DetachedOutput& operator=(const DetachedOutput&) = delete;

private:
    std::vector<int> saved_;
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
    // Declared before the desktop: work of its queues that ends as it goes still reports through them.
    std::optional<WatchedExecutor> main;
    std::optional<WatchedExecutor> audio;
    std::optional<WatchedExecutor> windows;
    std::optional<WatchedShell> shell;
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
        // The runner's work is watched: the command has had its effect once it said so, or once none of its work
        // is left.
        const ActionRunner::Backends real = desktop->runnerBackends();
        main.emplace(real.queues.main);
        audio.emplace(real.queues.audio);
        windows.emplace(real.queues.windows);
        shell.emplace(real.desktop.shell);
        const ActionRunner::Queues watched{.main = *main, .audio = *audio, .windows = *windows};
        ActionRunner runner(desktop->runnerBackends({.shell = &*shell, .queues = &watched}));
        desktop->showLevelsOn(&runner.hud());
        const DetachedOutput detached;
        runner.fire(*config, std::nullopt);
        QElapsedTimer waited;
        waited.start();
        const auto working = [&] { return !(main->idle() && audio->idle() && windows->idle() && shell->idle()); };
        // The media keys are worked on the program's own audio and media queues, which the runner does not watch:
        // once those are through, what they handed to the main queue (the mute key's display) is taken there.
        Executor& keysAudio = desktop->queues().audio;
        Executor& keysMedia = desktop->queues().media;
        const auto settled = [&] {
            keysAudio.sync([] {});
            keysMedia.sync([] {});
            QCoreApplication::processEvents();
            return hudView.shown || !working();
        };
        do {
            QCoreApplication::processEvents();
            QThread::msleep(lookMilliseconds);
        } while (!hudView.shown && (working() || !settled()) && waited.elapsed() < longestWaitMilliseconds);
        QCoreApplication::processEvents();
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
