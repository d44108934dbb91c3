// What users feel, from frame to effect: a recorded trackpad session played at its own pace (137 Hz) through the
// frame assembler, the touch input and the touch queue, on to the audio queue (volume steps) and the main queue
// (keys, the on-screen display) to the real effects on the services of a desktop: the sound server confirming a
// new level on a null sink, an XTest key flushed to the X server, the on-screen display painted. Every step is
// stamped and reported as p50, p99 and max.
//
// Beside the times, figures that do not depend on the machine's load: allocations, main-queue tasks and
// wake-ups (voluntary context switches) per frame where the finger touches no edge, and per effect on the
// slides, counting every thread of the program (the touch queue's thread reads the trackpads) and none of the
// benchmark's own; with --callgrind the instructions of the same phases, by thread, from runs of itself under
// callgrind. Beside each time, its floor measured in the same run (FloorProbe): one bare thread hop and the same
// request or key.
//
// --busy-main runs the same with the main thread given more to paint: the settings window open (its live
// trackpad drawing repainting) and the clip wheel on screen showing screenshots, its focus moving on. --wheel
// shows the clip wheel alone, as while a user steps through clips with no window of ours open.
//
//   scripts/with-services.sh build/bench/frame_effect_bench [--loops N] [--recording FILE]... [--trackpads N]
//       [--busy-main | --wheel]
//   scripts/with-services.sh build/bench/frame_effect_bench --callgrind
//
// It fails only when it cannot run or an effect does not happen; the goals are printed, never enforced.
#include "BusyMain.h"
#include "CallgrindRuns.h"
#include "FloorProbe.h"
#include "RecordedTouchSource.h"
#include "SinkWatch.h"
#include "StepLog.h"
#include "TimedBackends.h"
#include "TracingExecutor.h"

#include "App/DeferredOverlays.h"
#include "App/Linux/HeapPolicy.h"
#include "App/Linux/LinuxDesktop.h"
#include "App/OutputMuteWatch.h"
#include "App/Sim/SimDesktop.h"
#include "Core/Coordinator.h"
#include "GestureCore/Settings.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Support/AllocationCounter.h"
#include "Support/Pactl.h"
#include "UI/Overlays/ClipWheelWidget.h"
#include "UI/Overlays/HudWidget.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros would rewrite names below.
#undef Status

namespace {

using namespace ferlune;
using namespace ferlune::bench;

const char* const sinkName = "ferlune_bench";
// The floor probe's own sink, so that its requests are never taken for the program's.
const char* const floorSinkName = "ferlune_bench_floor";
// The level the sink starts at: the recording's slides go up ten steps and back down, staying inside 0–1.
constexpr double startLevel = 0.25;
// The front application, with its desktop entry: a browser, whose profile turns the bottom edge into tabs.
const char* const frontID = "firefox-esr";

constexpr double callgrindSlowdown = 4;

struct Options {
    int loops = 10;
    // One trackpad each, played at once; the first one's strokes mark the phases.
    std::vector<std::string> recordings;
    // The first recording played on this many trackpads at once.
    int trackpads = 1;
    // Run itself under callgrind, once per phase, and report the instructions.
    bool callgrind = false;
    // The settings window open and the clip wheel showing pictures while the slides play.
    bool busyMain = false;
    // The clip wheel alone, showing pictures while the slides play.
    bool wheelAlone = false;
    // Set in such a run: the phase whose strokes callgrind counts, and where the counts of frames and effects go.
    std::string childPhase;
    std::string childResult;
    // The arguments a run under callgrind is given.
    std::vector<std::string> passOn;

    bool underCallgrind() const { return !childPhase.empty(); }
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--loops" && hasValue) {
            options.loops = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--brief") {
            options.loops = 1;
        } else if (arg == "--recording" && hasValue) {
            options.recordings.emplace_back(argv[++i]);
            options.passOn.insert(options.passOn.end(), {arg, options.recordings.back()});
        } else if (arg == "--trackpads" && hasValue) {
            options.trackpads = std::max(1, std::atoi(argv[++i]));
            options.passOn.insert(options.passOn.end(), {arg, std::to_string(options.trackpads)});
        } else if (arg == "--busy-main") {
            options.busyMain = true;
            options.passOn.emplace_back(arg);
        } else if (arg == "--wheel") {
            options.wheelAlone = true;
            options.passOn.emplace_back(arg);
        } else if (arg == "--callgrind") {
            options.callgrind = true;
        } else if (arg == "--callgrind-child" && hasValue) {
            options.childPhase = argv[++i];
        } else if (arg == "--callgrind-result" && hasValue) {
            options.childResult = argv[++i];
        } else {
            std::fprintf(stderr, "usage: frame_effect_bench [--loops N | --brief] [--recording FILE]... "
                                 "[--trackpads N] [--busy-main | --wheel] [--callgrind]\n");
            return std::nullopt;
        }
    }
    if (options.recordings.empty()) {
        options.recordings.emplace_back(FERLUNE_BENCH_DATA "/edge-slides.yml");
    }
    if (options.busyMain && options.wheelAlone) {
        std::fprintf(stderr, "frame_effect_bench: --busy-main already shows the clip wheel; give one of the two\n");
        return std::nullopt;
    }
    if (options.underCallgrind()) {
        // Counted in the second play only: the first one's strokes overlap the program's work after start.
        options.loops = 2;
    }
    return options;
}

struct ThreadSwitches {
    std::string name;
    std::uint64_t count = 0;
};

// Voluntary context switches (a thread going to sleep: its wake-ups) of this process's threads, with their names,
// leaving out the bench's own threads. Kept by thread id: a pool thread that ends or starts between two readings
// must not change the count of the others of its name. Involuntary ones depend on what else the machine runs.
std::map<int, ThreadSwitches> contextSwitches(const std::set<int>& leaveOut) {
    std::map<int, ThreadSwitches> byThread;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return byThread;
    }
    while (const dirent* entry = ::readdir(tasks)) {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0 || leaveOut.contains(tid)) {
            continue;
        }
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(folder + "/comm"), name);
        std::ifstream status(folder + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("voluntary_ctxt_switches:")) {
                byThread[tid] = {name, std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10)};
            }
        }
    }
    ::closedir(tasks);
    return byThread;
}

struct Memory {
    long rssKB = 0;
    // Private_Clean + Private_Dirty; the clean part is mostly library code that no other process maps.
    long privateKB = 0;
    long privateDirtyKB = 0;
};

// Rss and private memory of this process, from /proc/self/smaps_rollup.
Memory memory() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    Memory result;
    std::string key;
    long value = 0;
    std::string unit;
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        if (!(fields >> key >> value)) {
            continue;
        }
        if (key == "Rss:") {
            result.rssKB = value;
        } else if (key == "Private_Clean:" || key == "Private_Dirty:") {
            result.privateKB += value;
            result.privateDirtyKB += key == "Private_Dirty:" ? value : 0;
        }
    }
    return result;
}

// Counters read at the start of each stroke; the difference to the next reading belongs to that stroke.
struct Reading {
    Nanos at = 0;
    std::size_t allocations = 0;
    std::map<int, ThreadSwitches> switches;
    std::uint64_t mainTasks = 0;
    std::uint64_t touchTasks = 0;
    // Every task of the audio queue, and the requests of its sound-server connection.
    std::uint64_t audioTasks = 0;
    std::uint64_t soundExchanges = 0;
    std::size_t frames = 0;
    std::size_t read = 0;
    std::size_t effects = 0;
};

struct PhaseTotals {
    double seconds = 0;
    std::size_t frames = 0;
    // Frames the program read: the recorded ones and the reader's repeats of resting fingers.
    std::size_t read = 0;
    std::size_t effects = 0;
    std::size_t allocations = 0;
    std::uint64_t switches = 0;
    std::map<std::string, std::uint64_t> switchesByThread;
    std::uint64_t mainTasks = 0;
    std::uint64_t touchTasks = 0;
    std::uint64_t audioTasks = 0;
    std::uint64_t soundExchanges = 0;

    void add(const Reading& from, const Reading& to) {
        seconds += static_cast<double>(to.at - from.at) / 1e9;
        frames += to.frames - from.frames;
        read += to.read - from.read;
        effects += to.effects - from.effects;
        allocations += to.allocations - from.allocations;
        // A thread started since the first reading counts from nothing; one that ended is not in the second.
        for (const auto& [tid, thread] : to.switches) {
            const auto before = from.switches.find(tid);
            const std::uint64_t change = thread.count - (before != from.switches.end() ? before->second.count : 0);
            switchesByThread[thread.name] += change;
            switches += change;
        }
        mainTasks += to.mainTasks - from.mainTasks;
        touchTasks += to.touchTasks - from.touchTasks;
        audioTasks += to.audioTasks - from.audioTasks;
        soundExchanges += to.soundExchanges - from.soundExchanges;
    }
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(rank, values.size() - 1)];
}

// `ms` in the order the steps happened: the first is the first after start.
void printRow(const char* step, const std::vector<double>& ms) {
    if (ms.empty()) {
        std::printf("  %-44s %6s\n", step, "none");
        return;
    }
    std::printf("  %-44s %6zu %9.3f %9.3f %9.3f %9.3f\n", step, ms.size(), percentile(ms, 0.5), percentile(ms, 0.99),
                *std::max_element(ms.begin(), ms.end()), ms.front());
}

double ms(Nanos from, Nanos to) {
    return static_cast<double>(to - from) / 1e6;
}

// Milliseconds from `from` to `to` of each record where both were stamped.
template <typename Record, typename From, typename To>
std::vector<double> spans(const std::vector<Record>& records, From from, To to) {
    std::vector<double> result;
    for (const Record& record : records) {
        const Nanos a = from(record);
        const Nanos b = to(record);
        if (a != 0 && b != 0) {
            result.push_back(ms(a, b));
        }
    }
    return result;
}

void goal(const char* what, double value, double limit, const char* unit) {
    std::printf("  goal %-52s %10.3f %-4s (≤ %g): %s\n", what, value, unit, limit,
                std::isnan(value) ? "not measured" : (value <= limit ? "met" : "MISSED"));
}

// Without an X server or a sound server the benchmark cannot run: a failure under CI, where the test command starts
// them, and a skip (77, as ctest is told) elsewhere.
// Times what the program does on the desktop: the main, touch and audio queues traced, the keys, the volume
// requests and the on-screen display logged.
class BenchInstruments final : public LinuxDesktop::Instruments {
public:
    explicit BenchInstruments(StepLog& log) : log_(log) {}

    Queues queues(Queues real) override {
        main.emplace(real.main, &StepTrace::mainAt, TracingExecutor::TaskHook{}, &StepTrace::mainQueuedAt);
        touch.emplace(real.touch, &StepTrace::touchAt,
                      [this](const StepTrace& trace, Nanos start, Nanos end) { log_.touchTask(trace, start, end); });
        audio.emplace(real.audio, &StepTrace::audioAt);
        return real.withStepQueues(*main, *touch, *audio);
    }
    KeyboardOutput& keyboard(KeyboardOutput& real) override { return keyboard_.emplace(real, log_); }
    OutputVolume& outputVolume(OutputVolume& real) override { return volume_.emplace(real, log_); }
    HudView& hudView(DeferredOverlays& windows) override {
        windows_ = &windows;
        return hud_.emplace(
            windows.hud(), [&windows]() -> QWidget* { return &windows.hudWidget(); }, log_);
    }

    std::optional<TracingExecutor> main;
    std::optional<TracingExecutor> touch;
    std::optional<TracingExecutor> audio;

    // The clip wheel's window, after the desktop was opened.
    ClipWheelWidget& wheel() { return windows_->wheelWidget(); }

private:
    StepLog& log_;
    DeferredOverlays* windows_ = nullptr;
    std::optional<TimedKeyboardOutput> keyboard_;
    std::optional<TimedOutputVolume> volume_;
    std::optional<TimedHudView> hud_;
};

int cannotRunWithout() {
    return std::getenv("CI") != nullptr ? 2 : 77;
}

int run(int argc, char** argv, const Options& options) {
    // What the run needs from outside; without it the run fails with the reason.
    std::unique_ptr<LinuxDesktop> desktop = LinuxDesktop::connect();
    if (!desktop || !desktop->canPostInput()) {
        std::fprintf(stderr, "frame_effect_bench: cannot run: no X server with XTest (DISPLAY); run it through "
                             "scripts/with-services.sh\n");
        return cannotRunWithout();
    }
    if (!pactl::serverRunning()) {
        std::fprintf(stderr, "frame_effect_bench: cannot run: no sound server (PULSE_SERVER); run it through "
                             "scripts/with-services.sh\n");
        return cannotRunWithout();
    }
    std::vector<EvdevRecording> recordings;
    for (const std::string& file : options.recordings) {
        auto read = EvdevRecording::readFirstDevice(file);
        if (const auto* problem = std::get_if<std::string>(&read)) {
            std::fprintf(stderr, "frame_effect_bench: cannot run: %s: %s\n", file.c_str(), problem->c_str());
            return 2;
        }
        recordings.push_back(std::get<EvdevRecording>(std::move(read)));
    }
    // More trackpads of the first recording's kind, each under its own node and name (and so its own id).
    for (int copy = 1; copy < options.trackpads; ++copy) {
        EvdevRecording another = recordings.front();
        another.node += "-" + std::to_string(copy + 1);
        another.description.name += " #" + std::to_string(copy + 1);
        recordings.push_back(std::move(another));
    }
    const auto module = pactl::run(std::string("load-module module-null-sink sink_name=") + sinkName +
                                   " channels=2 channel_map=front-left,front-right");
    if (!module || !pactl::run(std::string("set-default-sink ") + sinkName) ||
        !pactl::run(std::string("set-sink-volume ") + sinkName + " " +
                    std::to_string(static_cast<int>(startLevel * 100)) + "%") ||
        !pactl::run(std::string("set-sink-mute ") + sinkName + " 0")) {
        std::fprintf(stderr, "frame_effect_bench: cannot run: the null sink could not be set up\n");
        return 2;
    }
    struct Unload {
        std::string module;
        ~Unload() {
            if (!module.empty()) {
                pactl::run("unload-module " + module);
            }
        }
    } unload{std::to_string(std::stoi(*module))};
    const auto floorModule = pactl::run(std::string("load-module module-null-sink sink_name=") + floorSinkName +
                                        " channels=2 channel_map=front-left,front-right");
    if (!floorModule) {
        std::fprintf(stderr, "frame_effect_bench: cannot run: the floor's null sink could not be set up\n");
        return 2;
    }
    const Unload unloadFloor{std::to_string(std::stoi(*floorModule))};

    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const std::size_t trackpads = recordings.size();
    RecordedTouchSource source(std::move(recordings), options.underCallgrind() ? callgrindSlowdown : 1);
    const std::size_t framesPerLoop = source.framesPerLoop();
    const std::size_t strokesPerLoop = source.strokesPerLoop();
    StepLog log(framesPerLoop * static_cast<std::size_t>(options.loops));

    BenchInstruments instruments(log);
    if (const auto problem =
            desktop->open({.favouritesFile = {}, .overlays = std::nullopt, .instruments = &instruments})) {
        std::fprintf(stderr, "frame_effect_bench: cannot run: %s\n", problem->c_str());
        return 2;
    }
    // The desktop's backends go while the instruments they were given are still there.
    struct Close {
        std::unique_ptr<LinuxDesktop>& desktop;
        ~Close() { desktop.reset(); }
    } close{desktop};
    const Queues queues = desktop->queues();
    TracingExecutor& main = *instruments.main;
    TracingExecutor& touchQueue = *instruments.touch;
    // The recorded trackpads are read where the program reads real ones.
    source.readOn(desktop->touchReader());

    // The program on the real X server, sound output and on-screen display; the rest simulated, so that neither
    // the user's shortcuts, microphones and applications nor the session's sleep take part.
    SimDesktop simulated(
        {.queues = queues, .clock = desktop->clock(), .ownPid = static_cast<std::int64_t>(::getpid())});
    // As PulseAudio and PipeWire do, the simulated server reports changed inputs: the microphone watch looks only
    // then, not on a timer.
    simulated.sound.reportsChanges = true;
    // The browser in front, known by its desktop entry.
    const QTemporaryDir scratch;
    const std::filesystem::path entryPath =
        std::filesystem::path(scratch.path().toStdString()) / (std::string(frontID) + ".desktop");
    std::ofstream(entryPath) << "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=firefox-esr %u\n"
                                "Icon=firefox-esr\n";
    const auto entry = DesktopEntry::read(entryPath);
    simulated.front.app =
        RunningApp{4242, frontID, entry ? std::optional(entry->name) : std::nullopt, entryPath.string()};

    const ActionRunner::Backends real = desktop->runnerBackends();
    // Levels on the real services, but the application volume's, which would change the user's applications.
    LevelControls realLevels = real.sound.levels;
    realLevels.erase(ActionKind::appVolume);
    const ActionRunner::Desktop onScreen{.desktops = real.desktop.desktops,
                                         .windows = real.desktop.windows,
                                         .applications = real.desktop.applications,
                                         .shell = real.desktop.shell,
                                         .shortcuts = simulated.shortcuts,
                                         .front = simulated.front,
                                         .moving = real.desktop.moving};
    const Coordinator::Backends onDesktop = desktop->coordinatorBackends(simulated.runnerBackends({
        .input = &real.input,
        .desktop = &onScreen,
        .media = &real.sound.media,
        .levels = realLevels,
        .nowPlaying = nullptr,
        .overlays = &real.overlays,
        .clipboard = &real.clipboard,
        .queues = &real.queues,
    }));
    // The recording's one trackpad stays for the whole run: nothing comes or goes.
    Coordinator coordinator(Coordinator::Backends{
        .main = onDesktop.main,
        .touchQueue = onDesktop.touchQueue,
        .clock = onDesktop.clock,
        .touchSource = source,
        .touchMonitor = simulated.touchSource.monitor,
        .tap = onDesktop.tap,
        .pointer = onDesktop.pointer,
        .actuators = onDesktop.actuators,
        .systemHaptics = onDesktop.systemHaptics,
        .runner = onDesktop.runner,
        .facilities = onDesktop.facilities,
        .appVolume = simulated.appVolume,
        .input = onDesktop.input,
        .front = simulated.front,
        .session = simulated.session,
        .clipboard = onDesktop.clipboard,
        .ownPid = onDesktop.ownPid,
    });
    desktop->showLevelsOn(&coordinator.runner().hud());
    // The tray icon's mute watch reads the output after each change the server reports, as in the program.
    desktop->delegateDesktop().muteWatch.start();

    // The defaults with the browser's profile on; the live monitor off, as while no window of ours is open.
    Settings settings;
    for (AppProfile& profile : settings.apps) {
        profile.enabled = profile.bundleID == frontID;
    }
    coordinator.apply(settings);
    coordinator.setPermission(true);
    coordinator.setLivePublishing(false);
    coordinator.startTouch();
    if (coordinator.touchStatus.value() != TouchInput::Status::running) {
        std::fprintf(stderr, "frame_effect_bench: cannot run: the recorded trackpad did not start\n");
        return 2;
    }
    // The on-screen displays are made by their first use, as in the program: the first step pays for them.

    std::set<int> benchThreads;
    SinkWatch watch(sinkName, [&log](double level, Nanos at) { log.confirmed(level, at); });
    if (!options.underCallgrind()) {
        // Under callgrind the watch's own work would count as the program's.
        if (!watch.start()) {
            std::fprintf(stderr, "frame_effect_bench: cannot run: %s\n", watch.problem().c_str());
            return 2;
        }
        benchThreads.insert(watch.threadID());
    }
    // The floors are measured in the same run, but not while the quiet frames are counted, nor under callgrind.
    std::unique_ptr<FloorProbe> floors;
    if (!options.underCallgrind()) {
        floors = std::make_unique<FloorProbe>(queues.main, floorSinkName);
        if (!floors->start()) {
            std::fprintf(stderr, "frame_effect_bench: cannot run: %s\n", floors->problem().c_str());
            return 2;
        }
        floors->pause();
        const auto floorThreads = floors->threadIDs();
        benchThreads.insert(floorThreads.begin(), floorThreads.end());
    }
    // The probes run alone, after the last play once the program has settled: a floor measured beside the
    // program's slides would be slowed by them and flatter the program. The plays' counts of allocations and
    // wake-ups are then the program's alone.
    const auto floorsAlone = [&] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        floors->resume();
        std::this_thread::sleep_for(std::chrono::seconds(std::max(2, options.loops)));
        floors->pause();
    };
    std::unique_ptr<BusyMain> busy;
    if (options.busyMain || options.wheelAlone) {
        busy = std::make_unique<BusyMain>(BusyMain::Parts{.desktop = *desktop,
                                                          .coordinator = coordinator,
                                                          .wheel = instruments.wheel(),
                                                          .main = queues.main,
                                                          .settingsWindow = options.busyMain});
        if (const auto problem = busy->start()) {
            std::fprintf(stderr, "frame_effect_bench: cannot run: %s\n", problem->c_str());
            return 2;
        }
    }

    std::vector<Reading> readings;
    std::mutex readingsLock;
    const auto readNow = [&] {
        Reading reading;
        reading.at = monotonicNow();
        reading.allocations = allocationCount();
        reading.switches = contextSwitches(benchThreads);
        reading.mainTasks = main.tracedTasks();
        reading.touchTasks = touchQueue.tracedTasks();
        reading.audioTasks = instruments.audio->tasks();
        reading.soundExchanges = desktop->soundExchanges();
        reading.frames = log.frames().size();
        reading.read = source.framesRead();
        reading.effects = log.effects();
        return reading;
    };
    std::atomic<bool> finished = false;
    RecordedTouchSource::Hooks hooks;
    const auto phaseOf = [&](std::size_t stroke) { return stroke % strokesPerLoop == 0 ? "quiet" : "slides"; };
    const std::size_t strokesPlayed = strokesPerLoop * static_cast<std::size_t>(options.loops);
    const std::size_t firstCounted = options.underCallgrind() ? strokesPlayed - strokesPerLoop : 0;
    // How long callgrind counted, on the replay thread's clock.
    Nanos countedSince = 0;
    Nanos countedNanos = 0;
    const auto countFor = [&](bool on) {
        if (on) {
            startCounting();
            countedSince = monotonicNow();
        } else {
            stopCounting();
            countedNanos += monotonicNow() - countedSince;
        }
    };
    hooks.strokeBoundary = [&](std::size_t stroke) {
        if (stroke == 0) {
            benchThreads.insert(source.threadID());
        }
        // Under callgrind, every thread is counted during the strokes of the phase asked for; the readings are
        // taken while nothing is counted.
        if (options.underCallgrind() && stroke > firstCounted && options.childPhase == phaseOf(stroke - 1)) {
            countFor(false);
        }
        const Reading reading = readNow();
        {
            const std::lock_guard lock(readingsLock);
            readings.push_back(reading);
        }
        if (options.underCallgrind() && stroke >= firstCounted && stroke < strokesPlayed &&
            options.childPhase == phaseOf(stroke)) {
            countFor(true);
        }
    };
    // Before the counted play the program settles for three seconds (what the slides left running, such as the
    // on-screen display fading out, is over), and then the "idle" phase counts its own background with no finger
    // down over the rest of the pause.
    // With the clip wheel open (and the settings window with --busy-main), the rest of the pause measures their
    // floor: the wheel animating (and the window open) with no finger down.
    std::vector<std::pair<Reading, Reading>> floorReadings;
    hooks.pause = [&](bool begins) {
        if (begins) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            if (busy && !options.underCallgrind()) {
                const Reading from = readNow();
                std::this_thread::sleep_for(std::chrono::seconds(1));
                floorReadings.emplace_back(from, readNow());
            }
        }
        if (options.childPhase == "idle") {
            countFor(begins);
        }
    };
    hooks.frameNumber = [&log] { return log.frame(); };
    hooks.frameTaken = [&log](const StepTrace& trace, Nanos start, Nanos end) { log.touchTask(trace, start, end); };
    hooks.finished = [&] {
        // While the main queue still runs: the probe may be waiting for it.
        if (floors) {
            floorsAlone();
            floors->stop();
        }
        finished = true;
        QMetaObject::invokeMethod(
            &application, [] { QApplication::quit(); }, Qt::QueuedConnection);
    };
    // Under callgrind the program runs some fifty times slower: at a quarter of the recorded speed it still keeps
    // up with the frames, so that slides are not turned into bursts. The plays are some three seconds apart, five
    // under callgrind (see hooks.pause), so that the frames without an effect at the start of a play are not
    // charged with the on-screen display of the play before hiding.
    QTimer::singleShot(0, [&] { source.play(options.loops, hooks, options.underCallgrind() ? 2 : 0.1); });
    QApplication::exec();
    const Memory used = memory();

    coordinator.shutdown();
    desktop->finishQueuedWork();
    QCoreApplication::processEvents();
    desktop->releaseXTestHolds();

    // The figures, and what broke.
    std::vector<std::string> broken;
    const auto frames = log.frames();
    const auto steps = log.volumeSteps();
    const auto keys = log.keyPresses();
    PhaseTotals quiet;
    PhaseTotals slides;
    PhaseTotals busyFloor;
    for (const auto& [from, to] : floorReadings) {
        busyFloor.add(from, to);
    }
    // With the clip wheel open, the first play's frames without an effect come while the wheel's screenshots are
    // still being made into previews: the frames' own wake-ups are counted from the second play on, once the
    // program runs as it does while a user looks at it.
    const std::size_t firstQuiet = busy && options.loops > 1 && !options.underCallgrind() ? strokesPerLoop : 0;
    for (std::size_t i = firstCounted; i + 1 < readings.size(); ++i) {
        if (i % strokesPerLoop == 0) {
            if (i < firstQuiet) {
                continue;
            }
            quiet.add(readings[i], readings[i + 1]);
        } else {
            slides.add(readings[i], readings[i + 1]);
        }
    }

    std::string played;
    for (const std::string& file : options.recordings) {
        played += (played.empty() ? "" : " + ") + std::filesystem::path(file).filename().string();
    }
    std::printf("Frame to effect: %d play%s of %s on %zu trackpad%s, %zu frames in %zu strokes each; real X server, "
                "sound server and on-screen display%s\n",
                options.loops, options.loops == 1 ? "" : "s", played.c_str(), trackpads, trackpads == 1 ? "" : "s",
                framesPerLoop, strokesPerLoop,
                options.underCallgrind() ? " (under callgrind at a quarter of the speed: times are not meaningful)"
                                         : "");
    std::printf("  %-44s %6s %9s %9s %9s %9s\n", "step (ms)", "count", "p50", "p99", "max", "first");
    using F = StepLog::Frame;
    using V = StepLog::VolumeStep;
    using K = StepLog::KeyStep;
    printRow("frame -> touch queue",
             spans(
                 frames, [](const F& f) { return f.at; }, [](const F& f) { return f.touchStart; }));
    printRow("touch queue task",
             spans(
                 frames, [](const F& f) { return f.touchStart; }, [](const F& f) { return f.touchEnd; }));
    printRow("volume: frame -> touch queue",
             spans(
                 steps, [](const V& v) { return v.trace.frameAt; }, [](const V& v) { return v.trace.touchAt; }));
    // A level step goes from the touch queue to the audio queue; the main queue only shows the result. A step that
    // waited behind other actions on the main queue shows here.
    printRow("volume: frame -> main queue (before the request)",
             spans(
                 steps, [](const V& v) { return v.trace.frameAt; }, [](const V& v) { return v.trace.mainAt; }));
    if (busy) {
        printRow("main thread: a clip wheel repaint", busy->wheelPaints());
        if (options.busyMain) {
            printRow("main thread: a settings window repaint", busy->windowPaints());
        }
    }
    using FV = FloorProbe::Volume;
    using FK = FloorProbe::Key;
    using FM = FloorProbe::MainHop;
    const auto floorVolumes = floors ? floors->volumes() : std::vector<FV>{};
    const auto floorKeys = floors ? floors->keys() : std::vector<FK>{};
    printRow("  floor: a thread -> main queue",
             spans(
                 floors ? floors->mainHops() : std::vector<FM>{}, [](const FM& f) { return f.at; },
                 [](const FM& f) { return f.ranAt; }));
    printRow("volume: touch queue -> audio queue",
             spans(
                 steps, [](const V& v) { return v.trace.touchAt; }, [](const V& v) { return v.trace.audioAt; }));
    printRow("volume: frame -> audio queue",
             spans(
                 steps, [](const V& v) { return v.trace.frameAt; }, [](const V& v) { return v.trace.audioAt; }));
    const auto toRequest = spans(
        steps, [](const V& v) { return v.trace.frameAt; }, [](const V& v) { return v.requestAt; });
    printRow("volume: frame -> request sent", toRequest);
    const auto floorHop = spans(
        floorVolumes, [](const FV& f) { return f.at; }, [](const FV& f) { return f.hopAt; });
    printRow("  floor: one thread hop -> request sent", floorHop);
    const auto floorRealtimeHop = spans(
        floors ? floors->realtimeHops() : std::vector<FM>{}, [](const FM& f) { return f.at; },
        [](const FM& f) { return f.ranAt; });
    // Beside it, the same hop to a thread of low realtime priority (where the system allows it), as desktop sound
    // programs give their threads: what the program's touch thread would gain from it.
    printRow("  floor: one hop to a realtime thread", floorRealtimeHop);
    // And the way a frame reaches the touch queue: a byte through a pipe to a thread waiting in poll().
    const auto floorPipeHop = spans(
        floors ? floors->pipeHops() : std::vector<FM>{}, [](const FM& f) { return f.at; },
        [](const FM& f) { return f.ranAt; });
    printRow("  floor: one hop through a pipe to poll()", floorPipeHop);
    printRow("volume: request -> answered",
             spans(
                 steps, [](const V& v) { return v.requestAt; }, [](const V& v) { return v.answeredAt; }));
    const auto toAnswered = spans(
        steps, [](const V& v) { return v.trace.frameAt; }, [](const V& v) { return v.answeredAt; });
    printRow("volume: frame -> request answered", toAnswered);
    const auto floorAnswered = spans(
        floorVolumes, [](const FV& f) { return f.at; }, [](const FV& f) { return f.answeredAt; });
    printRow("  floor: one thread hop + request answered", floorAnswered);
    const auto toConfirmed = spans(
        steps, [](const V& v) { return v.trace.frameAt; }, [](const V& v) { return v.confirmedAt; });
    printRow("volume: frame -> server confirmed", toConfirmed);
    const auto floorConfirmed = spans(
        floorVolumes, [](const FV& f) { return f.at; }, [](const FV& f) { return f.confirmedAt; });
    printRow("  floor: one thread hop + server confirmed", floorConfirmed);
    printRow("volume: frame -> display painted",
             spans(
                 steps, [](const V& v) { return v.trace.frameAt; }, [](const V& v) { return v.paintedAt; }));
    printRow("tab key: frame -> main queue",
             spans(
                 keys, [](const K& k) { return k.trace.frameAt; }, [](const K& k) { return k.trace.mainAt; }));
    const auto toFlushed = spans(
        keys, [](const K& k) { return k.trace.frameAt; }, [](const K& k) { return k.flushedAt; });
    printRow("tab key: queued -> main queue",
             spans(
                 keys, [](const K& k) { return k.trace.mainQueuedAt; }, [](const K& k) { return k.trace.mainAt; }));
    printRow("tab key: frame -> key flushed", toFlushed);
    const auto floorFlushed = spans(
        floorKeys, [](const FK& f) { return f.at; }, [](const FK& f) { return f.flushedAt; });
    printRow("  floor: one thread hop + key flushed", floorFlushed);

    const auto per = [](double value, std::size_t count) {
        return count == 0 ? NAN : value / static_cast<double>(count);
    };
    std::printf("Per frame without an effect (%zu frames, the pointer moving in the middle%s; %zu read with the "
                "reader's repeats of resting fingers):\n",
                quiet.frames, firstQuiet > 0 ? ", from the second play on" : "", quiet.read);
    std::printf("  allocations %.2f, main-queue tasks %.3f, touch-queue tasks %.2f, wake-ups %.2f "
                "(every thread of the program, the touch queue's reader included; the replay thread stands in for "
                "the kernel and is left out)\n",
                per(static_cast<double>(quiet.allocations), quiet.frames),
                per(static_cast<double>(quiet.mainTasks), quiet.frames),
                per(static_cast<double>(quiet.touchTasks), quiet.frames),
                per(static_cast<double>(quiet.switches), quiet.frames));
    std::printf("  wake-ups per frame by thread:");
    for (const auto& [name, count] : quiet.switchesByThread) {
        if (count > 0) {
            std::printf(" %s %.3f (%lld)", name.c_str(), per(static_cast<double>(count), quiet.frames),
                        static_cast<long long>(count));
        }
    }
    std::printf("\n");
    if (busy && busyFloor.seconds > 0) {
        // The wheel's animation and the window's own wake-ups go on whether fingers move or not: measured with no
        // finger down in the pauses between plays, they are the floor a frame's own wake-ups are counted above.
        const auto rate = [&](std::uint64_t count) { return static_cast<double>(count) / busyFloor.seconds; };
        std::printf(
            "  floor, the clip wheel animating%s with no finger down (%.1f s): "
            "%.1f wake-ups a second, %.3f per frame's time;",
            options.busyMain ? " and the settings window open" : "", busyFloor.seconds, rate(busyFloor.switches),
            rate(busyFloor.switches) * quiet.seconds / static_cast<double>(std::max<std::size_t>(1, quiet.frames)));
        for (const auto& [name, count] : busyFloor.switchesByThread) {
            if (count > 0) {
                std::printf(" %s %.1f/s", name.c_str(), rate(count));
            }
        }
        std::printf("\n  wake-ups per frame without an effect beyond that floor: %.3f;",
                    per(static_cast<double>(quiet.switches) - rate(busyFloor.switches) * quiet.seconds, quiet.frames));
        for (const auto& [name, count] : quiet.switchesByThread) {
            const auto floorCount = busyFloor.switchesByThread.contains(name) ? busyFloor.switchesByThread.at(name) : 0;
            std::printf(" %s %.3f", name.c_str(),
                        per(static_cast<double>(count) - rate(floorCount) * quiet.seconds, quiet.frames));
        }
        std::printf("\n");
    }
    std::printf("On the slides (%zu frames, %zu effects; in all %zu volume requests, %zu keys):\n", slides.frames,
                slides.effects, steps.size(), keys.size());
    std::printf("  per frame: allocations %.1f, wake-ups %.2f; per effect: allocations %.0f, wake-ups %.1f, "
                "main-queue tasks %.1f\n",
                per(static_cast<double>(slides.allocations), slides.frames),
                per(static_cast<double>(slides.switches), slides.frames),
                per(static_cast<double>(slides.allocations), slides.effects),
                per(static_cast<double>(slides.switches), slides.effects),
                per(static_cast<double>(slides.mainTasks), slides.effects));
    // Beside the times, which the machine's load decides: how much the audio queue does per volume request, the
    // tray's mute watch and the server's reports of each step included. The floor is one task and one request.
    std::size_t slideSteps = 0;
    for (const auto& step : steps) {
        slideSteps += step.trace.traced() ? 1 : 0;
    }
    std::printf("  per volume request on the slides: audio-queue tasks %.2f, sound-server requests %.2f (floor: 1 "
                "and 1)\n",
                per(static_cast<double>(slides.audioTasks), slideSteps),
                per(static_cast<double>(slides.soundExchanges), slideSteps));
    std::printf("Memory after the run (displays used, %s; the bench's own recording and logs "
                "included): Rss %.1f MB, private %.1f MB, of which dirty %.1f MB\n",
                options.busyMain     ? "the settings window and the clip wheel open"
                : options.wheelAlone ? "the clip wheel open, no settings window"
                                     : "no settings window",
                static_cast<double>(used.rssKB) / 1024, static_cast<double>(used.privateKB) / 1024,
                static_cast<double>(used.privateDirtyKB) / 1024);

    if (options.underCallgrind()) {
        const bool quietPhase = options.childPhase == "quiet";
        const bool idlePhase = options.childPhase == "idle";
        writeCallgrindResult(options.childResult,
                             // The frames the program read, the reader's repeats included (as often between two
                             // recorded frames as live: the repeat interval is slowed with the recording), and the
                             // recorded ones.
                             idlePhase    ? 0
                             : quietPhase ? quiet.read
                                          : slides.read,
                             idlePhase    ? 0
                             : quietPhase ? quiet.frames
                                          : slides.frames,
                             idlePhase    ? 0
                             : quietPhase ? quiet.effects
                                          : slides.effects,
                             static_cast<double>(countedNanos) / 1e9);
    } else {
        goal("frame -> volume request sent, p99", percentile(toRequest, 0.99), 1, "ms");
        // Against the floors of the same run: the program's path has one hop, as the floor's: the frame read on the
        // touch queue's thread, which sends the request itself while the audio queue is idle.
        goal("frame -> request sent p50, x floor (one hop) p50", percentile(toRequest, 0.5) / percentile(floorHop, 0.5),
             2, "x");
        // The same against a hop the way frames arrive, through a pipe to a thread in poll(): shown, not a goal.
        std::printf("  (the same against the hop through a pipe to poll(): %.3f x)\n",
                    percentile(toRequest, 0.5) / percentile(floorPipeHop, 0.5));
        goal("frame -> request answered p50, x floor p50", percentile(toAnswered, 0.5) / percentile(floorAnswered, 0.5),
             2, "x");
        goal("frame -> request answered p99, x floor p99",
             percentile(toAnswered, 0.99) / percentile(floorAnswered, 0.99), 3, "x");
        goal("frame -> key flushed p50, x floor p50", percentile(toFlushed, 0.5) / percentile(floorFlushed, 0.5), 3,
             "x");
        goal("frame -> server confirmed, p99", percentile(toConfirmed, 0.99), 3, "ms");
    }
    goal("wake-ups per frame without an effect", per(static_cast<double>(quiet.switches), quiet.frames), 1, "");
    if (busy && busyFloor.seconds > 0) {
        goal("the same beyond the animating floor",
             per(static_cast<double>(quiet.switches) -
                     static_cast<double>(busyFloor.switches) / busyFloor.seconds * quiet.seconds,
                 quiet.frames),
             1, "");
    }
    if (!options.underCallgrind()) {
        goal("resident memory", static_cast<double>(used.rssKB) / 1024, 35, "MB");
        goal("private memory", static_cast<double>(used.privateKB) / 1024, 10, "MB");
    }

    // What must have happened, whatever the times.
    if (!finished) {
        broken.push_back("the recording did not play to its end");
    }
    if (frames.size() != framesPerLoop * static_cast<std::size_t>(options.loops) ||
        std::any_of(frames.begin(), frames.end(), [](const F& f) { return f.touchStart == 0; })) {
        broken.push_back("frames were lost on the way to the touch input");
    }
    const auto confirmed = std::count_if(steps.begin(), steps.end(), [](const V& v) { return v.confirmedAt != 0; });
    const auto painted = std::count_if(steps.begin(), steps.end(), [](const V& v) { return v.paintedAt != 0; });
    if (steps.empty() || std::any_of(steps.begin(), steps.end(), [](const V& v) { return !v.ok; })) {
        broken.push_back("the volume slides made no request, or a request failed");
    }
    if (!options.underCallgrind() && confirmed == 0) {
        broken.push_back("the sound server confirmed no level");
    }
    if (painted == 0) {
        broken.push_back("the on-screen display never painted a step");
    }
    if (keys.empty()) {
        broken.push_back("the tab slides posted no key");
    }
    for (const auto& problem : broken) {
        std::printf("ERROR: %s\n", problem.c_str());
    }
    std::fflush(stdout);
    return broken.empty() ? 0 : 1;
}

// The instructions of the quiet frames and of the slides' effects, each phase counted in a run of its own under
// callgrind, by thread, beside the floor: the program's own background with no finger down (timers, the X
// connection), counted over a pause of the same runs and scaled to the phase's length.
int countInstructions(const Options& options) {
    std::string problem;
    int status = 0;
    std::optional<CallgrindPhase> idle;
    std::optional<CallgrindPhase> quiet;
    std::optional<CallgrindPhase> slides;
    for (auto [phase, into] : {std::pair{"idle", &idle}, std::pair{"quiet", &quiet}, std::pair{"slides", &slides}}) {
        *into = runUnderCallgrind(options.passOn, phase, problem, status);
        if (!*into) {
            std::fprintf(stderr, "frame_effect_bench: %s\n", problem.c_str());
            return status == 77 || status == 2 ? status : 1;
        }
    }
    const auto per = [](double value, std::size_t count) {
        return count == 0 ? NAN : value / static_cast<double>(count);
    };
    // The background expected over `phase`, by role and in all.
    const auto background = [&](const CallgrindPhase& phase, const std::string& role) {
        const double rate =
            static_cast<double>(role.empty() ? idle->program()
                                             : (idle->byRole.contains(role) ? idle->byRole.at(role) : 0)) /
            idle->seconds;
        return rate * phase.seconds;
    };
    const auto report = [&](const CallgrindPhase& phase, std::size_t count, const char* unit) {
        for (const auto& [role, instructions] : phase.byRole) {
            std::printf("    %-20s %9.0f per %s, of which background %7.0f\n", role.c_str(),
                        per(static_cast<double>(instructions), count), unit,
                        role.ends_with("(left out)") ? 0.0 : per(background(phase, role), count));
        }
    };
    const double quietAll = per(static_cast<double>(quiet->program()), quiet->frames);
    const double quietNet = per(static_cast<double>(quiet->program()) - background(*quiet, ""), quiet->frames);
    // What a user's machine runs for each frame the trackpad sends, the repeats of resting fingers it would make
    // meanwhile included.
    const double perRecorded = per(static_cast<double>(quiet->program()), quiet->recorded);
    const double touchShare = 100.0 * static_cast<double>(quiet->byRole["touch queue"]) /
                              static_cast<double>(std::max(1ULL, quiet->program()));
    std::printf("Instructions (callgrind; every thread of the program, the touch queue's reader included; the replay "
                "thread, which stands in for the kernel, the bench's logging on the touch queue and its hooks on the "
                "program's threads, counted by function, left out). The "
                "floor is the program's background with no finger down (%.0f instructions a second, counted over "
                "%.1f s):\n",
                static_cast<double>(idle->program()) / idle->seconds, idle->seconds);
    std::printf("  per recorded frame without an effect, the reader's repeats of resting fingers between them "
                "included (%zu recorded, %zu read, in %.1f s, the repeat interval slowed with the recording): %.0f\n",
                quiet->recorded, quiet->frames, quiet->seconds, perRecorded);
    std::printf("  per frame read without an effect: %.0f, %.0f beyond the background; the touch queue's thread "
                "(reader and engines) %.0f %%\n",
                quietAll, quietNet, touchShare);
    report(*quiet, quiet->frames, "frame");
    const double slidesNet = static_cast<double>(slides->program()) - background(*slides, "") -
                             quietNet * static_cast<double>(slides->frames);
    std::printf("  per effect on the slides beyond their frames and the background (%zu frames, %zu effects): %.0f\n",
                slides->frames, slides->effects, per(slidesNet, slides->effects));
    report(*slides, slides->effects, "effect");
    goal("instructions per recorded frame without an effect", perRecorded, 1000, "");
    goal("instructions per frame read without an effect", quietAll, 1000, "");
    goal("the same beyond the background", quietNet, 1000, "");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // As the program does.
    ferlune::returnLargeBlocksToTheSystem();
    const auto options = parse(argc, argv);
    if (!options) {
        return 2;
    }
    if (options->callgrind) {
        return countInstructions(*options);
    }
    return run(argc, argv, *options);
}
