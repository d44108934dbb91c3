// A volume step and a microphone toggle on the audio queue while per-application volume keeps a crowd of streams
// lowered on its own queue, on the real sound server (run it under scripts/with-services.sh, with
// FERLUNE_SOUND_SERVER=pipewire for PipeWire). Each should stay far below half a second however long the crowd
// takes. Then how late the commands a user asks for run while 200 streams play and are lowered again and again,
// and how often the sound layer wakes while nothing happens: without a server, with one, and with a crowd lowered.
#include "Platform/Actions/LevelRoute.h"
#include "Platform/Actions/OutputVolumeLevel.h"
#include "Platform/Actions/SoundCommands.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Linux/PulseOutputVolume.h"
#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Overlays/HUD.h"
#include "Platform/Overlays/Sim/SimHudView.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Pulse/PulseWatch.h"
#include "Support/ChildProcess.h"
#include "Support/Pactl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace ferlune;

constexpr int crowd = 200;

// The test command's sound server, with an output of the benchmark's own made the default; none, and the benchmark
// skipped, without a server.
std::unique_ptr<pactl::NullSink> benchOutput(benchmark::State& state) {
    if (!pactl::serverRunning()) {
        state.SkipWithError("no sound server (PULSE_SERVER)");
        return nullptr;
    }
    return std::make_unique<pactl::NullSink>("ferlune_bench_output");
}

// A crowd of streams of one application, each fed when `play` (so that the server mixes them all), for the life of
// the object.
class Crowd {
public:
    Crowd(std::string id, bool play)
        : id_(std::move(id)),
          players_(play ? std::vector<std::string>{FERLUNE_STREAM_CROWD, std::to_string(crowd), id_, "play"}
                        : std::vector<std::string>{FERLUNE_STREAM_CROWD, std::to_string(crowd), id_}) {}
    // Waits until the server lists every stream, thirty seconds at the most; whether it does.
    bool waitUntilListed() const {
        for (int i = 0; i < 600 && !listed(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return listed();
    }
    bool listed() const { return pactl::levelsOf(id_).size() == crowd; }
    const std::string& id() const { return id_; }

private:
    std::string id_;
    ChildProcess players_;
};

// An input that stands for a microphone (a pipe source with a sound card's properties), for the life of the object.
struct BenchMicrophone {
    std::filesystem::path fifo =
        std::filesystem::temp_directory_path() / ("ferlune-bench-mic-" + std::to_string(::getpid()));
    pactl::Module module{pactl::microphoneModule("ferlune_bench_mic", fifo.string(), pactl::cardProperties)};
};

// Per-application volume as the program wires it: a connection and a queue of its own, asked from the main queue.
// What it lowered is put back when the object goes.
struct AppVolumeLayer {
    AppVolumeLayer()
        : volume(std::make_unique<ServerAppVolume>(server, records, queue, main, ServerAppVolume::Desktop{},
                                                   ::getpid())) {}
    ~AppVolumeLayer() {
        main.sync([this] {
            volume->restoreNow();
            volume.reset();
        });
    }
    AppVolumeLayer(const AppVolumeLayer&) = delete;
    AppVolumeLayer& operator=(const AppVolumeLayer&) = delete;

    // Sets the application's streams to `level` as a slide would, and waits for the answer: whether it was done.
    bool set(double level, const std::string& id) {
        std::promise<bool> done;
        main.sync([&] { volume->set(level, id, [&](bool ok) { done.set_value(ok); }); });
        return done.get_future().get();
    }

    PulseConnection connection{"Ferlune bench app volume", std::nullopt, PulseConnection::slowListTimeout};
    PulseSoundServer server{connection};
    SimRecordStore records;
    SerialQueue queue{"bench-app-volume"};
    SerialQueue main{"bench-main"};
    std::unique_ptr<ServerAppVolume> volume;
};

// The crowd, lowered again and again on the app-volume queue for as long as the object lives.
class LoweredCrowd {
public:
    explicit LoweredCrowd(bool play = false) : crowd_(nextID(), play) {
        crowd_.waitUntilListed();
        churn_ = std::thread([this] {
            for (int i = 0; !stop_; ++i) {
                const auto start = std::chrono::steady_clock::now();
                const bool lowered = app_.set(i % 2 == 0 ? 0.25 : 0.5, crowd_.id());
                const double took =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                std::lock_guard guard(lock_);
                ++lowerings_;
                refused_ += lowered ? 0 : 1;
                longest_ = std::max(longest_, took);
            }
        });
    }
    ~LoweredCrowd() {
        stop_ = true;
        churn_.join();
    }
    bool ready() const { return crowd_.listed(); }
    // The lowerings so far (each one listing of the crowd and its writes), the ones refused, and the longest, in
    // milliseconds: how loaded the server is.
    void report(benchmark::State& state) {
        std::lock_guard guard(lock_);
        state.counters["crowd_lowerings"] = lowerings_;
        state.counters["crowd_lowerings_refused"] = refused_;
        state.counters["crowd_lowering_max_ms"] = longest_;
    }

private:
    // A fresh id for every crowd, so that the streams of the one before, still going away, are not counted.
    static std::string nextID() {
        static int made = 0;
        return "org.example.BenchCrowd" + std::to_string(::getpid()) + "x" + std::to_string(++made);
    }

    Crowd crowd_;
    AppVolumeLayer app_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    int lowerings_ = 0;
    int refused_ = 0;
    double longest_ = 0;
    std::thread churn_;
};

void BM_VolumeStepWhileACrowdIsLowered(benchmark::State& state) {
    const auto sink = benchOutput(state);
    if (!sink) {
        return;
    }
    LoweredCrowd lowered;
    if (!lowered.ready()) {
        state.SkipWithError("the crowd of streams did not start");
        return;
    }
    PulseConnection connection("Ferlune bench audio");
    PulseOutputVolume volume(connection);
    SerialQueue audioQueue("bench-audio");
    audioQueue.sync([&] { volume.prepare(); });
    bool up = false;
    for (auto _ : state) {
        audioQueue.sync([&] { benchmark::DoNotOptimize(volume.step(up = !up, false)); });
    }
}
BENCHMARK(BM_VolumeStepWhileACrowdIsLowered)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MicrophoneToggleWhileACrowdIsLowered(benchmark::State& state) {
    const auto sink = benchOutput(state);
    if (!sink) {
        return;
    }
    const BenchMicrophone mic;
    LoweredCrowd lowered;
    if (!mic.module.loaded()) {
        state.SkipWithError("the microphone could not be made");
        return;
    }
    if (!lowered.ready()) {
        state.SkipWithError("the crowd of streams did not start");
        return;
    }
    PulseConnection connection("Ferlune bench audio");
    PulseSoundServer server(connection);
    SimRecordStore records;
    AudioDevices devices(server, records, nullptr, ::getpid());
    SerialQueue audioQueue("bench-audio");
    for (auto _ : state) {
        audioQueue.sync([&] { benchmark::DoNotOptimize(devices.toggleMic()); });
    }
    audioQueue.sync([&] {
        if (devices.isMicMuted()) {
            devices.toggleMic();
        }
    });
}
BENCHMARK(BM_MicrophoneToggleWhileACrowdIsLowered)->Unit(benchmark::kMillisecond)->UseRealTime();

// What per-application volume asks of the server while a crowd of 200 playing streams stays lowered and nothing
// changes: it follows the server's reports of new streams, so it should ask nothing. Counted per second of quiet.
void BM_QuietWhileACrowdIsLowered(benchmark::State& state) {
    const auto sink = benchOutput(state);
    if (!sink) {
        return;
    }
    const Crowd players("org.example.QuietCrowd" + std::to_string(::getpid()), false);
    if (!players.waitUntilListed()) {
        state.SkipWithError("the crowd of streams did not start");
        return;
    }
    AppVolumeLayer app;
    app.main.sync([&] { app.volume->followStreams(); });
    if (!app.set(0.25, players.id())) {
        state.SkipWithError("the crowd could not be lowered");
        return;
    }
    // The server's reports of the lowering itself settle first.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    constexpr double quiet = 5;
    std::uint64_t asked = 0;
    for (auto _ : state) {
        const auto before = app.connection.exchanges();
        std::this_thread::sleep_for(std::chrono::duration<double>(quiet));
        asked += app.connection.exchanges() - before;
    }
    state.counters["requests_per_second"] =
        static_cast<double>(asked) / (quiet * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_QuietWhileACrowdIsLowered)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The largest value and the 99th percentile, in milliseconds.
struct Lateness {
    double max = 0;
    double p99 = 0;
};
Lateness latenessOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(0.99 * static_cast<double>(values.size() - 1));
    return {values.back(), values[at]};
}

// The output volume as the program steps it, noting when each run starts and ends and how many steps it takes.
class TimedLevel final : public LevelControl {
public:
    struct Run {
        Clock::time_point start;
        Clock::time_point end;
        std::size_t steps = 0;
    };
    explicit TimedLevel(LevelControl& inner) : inner_(inner) {}
    Executor& queue() override { return inner_.queue(); }
    std::optional<LevelDisplay> step(std::span<const LevelStep> steps) override {
        const auto start = Clock::now();
        auto shown = inner_.step(steps);
        std::lock_guard guard(lock_);
        runs_.push_back({start, Clock::now(), steps.size()});
        return shown;
    }
    std::vector<Run> runs() {
        std::lock_guard guard(lock_);
        return runs_;
    }

private:
    LevelControl& inner_;
    std::mutex lock_;
    std::vector<Run> runs_;
};

// The audio queue, noting when each task queued while `marking` was set starts and ends: the microphone's runs.
class MarkingQueue final : public Executor {
public:
    struct Task {
        Clock::time_point start;
        Clock::time_point end;
    };
    explicit MarkingQueue(Executor& inner) : inner_(inner) {}
    void async(Executor::Task task) override {
        if (!marking) {
            inner_.async(std::move(task));
            return;
        }
        inner_.async([this, task = std::move(task)] {
            const auto start = Clock::now();
            task();
            std::lock_guard guard(lock_);
            tasks_.push_back({start, Clock::now()});
        });
    }
    void sync(Executor::Task task) override { inner_.sync(std::move(task)); }
    DelayedTask after(double seconds, Executor::Task task) override { return inner_.after(seconds, std::move(task)); }
    bool isCurrent() const override { return inner_.isCurrent(); }
    std::vector<Task> tasks() {
        std::lock_guard guard(lock_);
        return tasks_;
    }
    // Set on the thread that queues, around the work to note.
    bool marking = false;

private:
    Executor& inner_;
    std::mutex lock_;
    std::vector<Task> tasks_;
};

// A user's slides on the volume edge (a step every 15 ms for 0.6 s) with a press of the microphone toggle between
// them, through the program's own paths (the level route, the sound commands) to the audio queue, while 200
// playing streams are lowered again and again on the app-volume queue. How late each command runs after it was
// asked, to the start of the run that takes it and to its end; the goal is half a second at most.
void BM_CommandLatenessWhileACrowdPlays(benchmark::State& state) {
    const auto sink = benchOutput(state);
    if (!sink) {
        return;
    }
    const BenchMicrophone mic;
    LoweredCrowd lowered(true);
    if (!mic.module.loaded() || !lowered.ready()) {
        state.SkipWithError("the microphone or the crowd of streams did not start");
        return;
    }
    PulseConnection connection("Ferlune bench audio");
    PulseOutputVolume volume(connection);
    PulseSoundServer server(connection);
    SimRecordStore records;
    AudioDevices devices(server, records, nullptr, ::getpid());
    SerialQueue audioThread("bench-audio");
    MarkingQueue audio(audioThread);
    SerialQueue main("bench-main");
    SimHudView view;
    HUD hud(view, main);
    OutputVolumeLevel level(volume, audio);
    TimedLevel timed(level);
    LevelRoute route(hud, main);
    const std::function<void(bool)> nobody;
    SoundCommands commands(devices, audio, main, hud, {.onMicChange = nobody, .onTalkChange = nobody});
    audio.sync([&] { volume.prepare(); });

    constexpr double seconds = 20;
    std::vector<Clock::time_point> steps;
    std::vector<Clock::time_point> toggles;
    for (auto _ : state) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        bool up = false;
        while (Clock::now() < end) {
            up = !up;
            for (int i = 0; i < 40; ++i) {
                steps.push_back(Clock::now());
                main.async([&, up] { route.step(timed, {up, false, {}}); });
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            toggles.push_back(Clock::now());
            main.async([&] {
                // As the action runner does for every command.
                route.seal();
                audio.marking = true;
                commands.toggleMic();
                audio.marking = false;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        // Everything asked has run.
        main.sync([] {});
        audio.sync([] {});
        main.sync([] {});
    }
    audio.sync([&] {
        if (devices.isMicMuted()) {
            devices.toggleMic();
        }
    });

    // Steps are taken in the order they were asked: run k takes the next `steps` of them.
    std::vector<double> stepStart;
    std::vector<double> stepDone;
    std::size_t next = 0;
    const auto runs = timed.runs();
    for (const auto& run : runs) {
        for (std::size_t i = 0; i < run.steps && next < steps.size(); ++i, ++next) {
            stepStart.push_back(millisecondsBetween(steps[next], run.start));
            stepDone.push_back(millisecondsBetween(steps[next], run.end));
        }
    }
    // A press is taken by the first run of the microphone that starts after it.
    std::vector<double> toggleStart;
    std::vector<double> toggleDone;
    const auto micRuns = audio.tasks();
    for (const auto asked : toggles) {
        const auto run = std::find_if(micRuns.begin(), micRuns.end(), [&](const auto& r) { return r.start >= asked; });
        if (run != micRuns.end()) {
            toggleStart.push_back(millisecondsBetween(asked, run->start));
            toggleDone.push_back(millisecondsBetween(asked, run->end));
        }
    }
    const auto report = [&](const char* name, const std::vector<double>& values) {
        const auto lateness = latenessOf(values);
        state.counters[std::string(name) + "_max_ms"] = lateness.max;
        state.counters[std::string(name) + "_p99_ms"] = lateness.p99;
    };
    report("step_start", stepStart);
    report("step_done", stepDone);
    report("toggle_start", toggleStart);
    report("toggle_done", toggleDone);
    state.counters["steps"] = static_cast<double>(steps.size());
    state.counters["step_runs"] = static_cast<double>(runs.size());
    state.counters["toggles"] = static_cast<double>(toggles.size());
    state.counters["toggles_taken"] = static_cast<double>(toggleDone.size());
    lowered.report(state);
    const double worst = std::max(latenessOf(stepDone).max, latenessOf(toggleDone).max);
    state.SetLabel(worst <= 500 ? "goal met: no command done later than 0.5 s after it was asked"
                                : "goal missed: a command was done later than 0.5 s after it was asked");
}
BENCHMARK(BM_CommandLatenessWhileACrowdPlays)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The voluntary context switches of every thread of this process but the calling one, by thread name: each is a
// wake-up that ended with the thread waiting again.
std::map<pid_t, std::pair<std::string, long>> switchesByThread() {
    std::map<pid_t, std::pair<std::string, long>> result;
    const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const auto id = static_cast<pid_t>(std::stol(task.path().filename().string()));
        if (id == self) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        std::string name;
        long switches = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Name:")) {
                name = line.substr(line.find_first_not_of(" \t", 5));
            } else if (line.starts_with("voluntary_ctxt_switches:")) {
                switches = std::stol(line.substr(24));
            }
        }
        result[id] = {name, switches};
    }
    return result;
}

// The program's sound layer as its composition root wires it: the audio queue's connection with the output
// volume and the microphones' reports, the app-volume queue's own connection following new streams.
struct SoundLayer {
    SoundLayer() : volume(connection), server(connection), devices(server, records, nullptr, ::getpid()) {
        audio.sync([this] { volume.prepare(); });
        outputChanges = volume.watchChanges([this] { audio.async([this] { volume.state(); }); });
        inputChanges = devices.watchInputs([this] { audio.async([this] { devices.micInUse(); }); });
        app.main.sync([this] { app.volume->followStreams(); });
    }
    ~SoundLayer() {
        outputChanges.reset();
        inputChanges.reset();
        audio.sync([] {});
    }
    bool listening() { return connection.watch().listening() && app.connection.watch().listening(); }

    SerialQueue audio{"bench-audio"};
    PulseConnection connection{"Ferlune bench audio"};
    PulseOutputVolume volume;
    PulseSoundServer server;
    SimRecordStore records;
    AudioDevices devices;
    AppVolumeLayer app;
    std::optional<Subscription> outputChanges;
    std::optional<Subscription> inputChanges;
};

// The sound server's events as another client hears them (`pactl subscribe`, a process of its own, so that its
// wake-ups are not this process's), counted as they come.
class ServerEvents {
public:
    ServerEvents()
        : log_(std::filesystem::temp_directory_path() / ("ferlune-bench-events-" + std::to_string(::getpid()))),
          subscriber_({"sh", "-c", "exec stdbuf -oL pactl subscribe >" + log_.string()}) {
        // Time to connect and subscribe before anything happens that it should hear.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ~ServerEvents() {
        subscriber_.stop();
        std::error_code ignored;
        std::filesystem::remove(log_, ignored);
    }
    ServerEvents(const ServerEvents&) = delete;
    ServerEvents& operator=(const ServerEvents&) = delete;

    std::size_t count() const {
        std::ifstream in(log_);
        std::size_t lines = 0;
        for (std::string line; std::getline(in, line);) {
            ++lines;
        }
        return lines;
    }
    // Waits until no event came for `quiet`, at most `longest`; answers when the last one came.
    Clock::time_point waitForQuiet(Clock::duration quiet, Clock::duration longest) const {
        const auto end = Clock::now() + longest;
        auto seen = count();
        auto last = Clock::now();
        while (Clock::now() < end && Clock::now() - last < quiet) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (const auto now = count(); now != seen) {
                seen = now;
                last = Clock::now();
            }
        }
        return last;
    }

private:
    std::filesystem::path log_;
    ChildProcess subscriber_;
};

// Counts the sound layer's wake-ups over `seconds` of quiet, per second, with each thread's share as a counter.
void countWakeUps(benchmark::State& state, double seconds) {
    std::map<pid_t, std::pair<std::string, long>> before;
    std::map<pid_t, std::pair<std::string, long>> after;
    for (auto _ : state) {
        before = switchesByThread();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        after = switchesByThread();
    }
    std::map<std::string, long> byName;
    long total = 0;
    for (const auto& [id, entry] : after) {
        const auto found = before.find(id);
        const long woke = entry.second - (found != before.end() ? found->second.second : 0);
        byName[entry.first] += woke;
        total += woke;
    }
    for (const auto& [name, woke] : byName) {
        if (woke > 0) {
            state.counters["wakeups_per_s " + name] = static_cast<double>(woke) / seconds;
        }
    }
    state.counters["wakeups_per_s"] = static_cast<double>(total) / seconds;
    state.SetLabel(static_cast<double>(total) / seconds <= 1 ? "goal met: at most one wake-up a second"
                                                             : "goal missed: more than one wake-up a second");
}

constexpr double quietSeconds = 20;

// Without any sound server: the connections' watches try ever less often. Then a server starts where the program
// looks for it, and the time from its socket appearing to both watches listening is measured.
void BM_IdleWakeUpsWithoutAServer(benchmark::State& state) {
    char name[] = "/tmp/ferlune-bench-pa.XXXXXX";
    if (::mkdtemp(name) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = name;
    const std::string address = "unix:" + (folder / "native").string();
    const char* previous = std::getenv("PULSE_SERVER");
    const std::optional<std::string> saved = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("PULSE_SERVER", address.c_str(), 1);
    {
        SoundLayer layer;
        // The first tries after start, half a second and a second apart, are over.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        countWakeUps(state, quietSeconds);

        // Without the session bus: the test command's own server holds the sound server's bus name.
        ChildProcess daemon({"env", "-u", "DBUS_SESSION_BUS_ADDRESS", "pulseaudio", "-n", "--daemonize=no",
                             "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                             "--log-target=file:" + (folder / "pa.log").string(), "-L",
                             "module-native-protocol-unix auth-anonymous=1 socket=" + (folder / "native").string()});
        std::optional<Clock::time_point> socketMade;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline && !layer.listening()) {
            if (!socketMade && std::filesystem::exists(folder / "native")) {
                socketMade = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (socketMade && layer.listening()) {
            state.counters["listening_after_socket_ms"] = millisecondsBetween(*socketMade, Clock::now());
        } else {
            state.counters["listening_after_socket_ms"] = -1;
        }
    }
    if (saved) {
        ::setenv("PULSE_SERVER", saved->c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_IdleWakeUpsWithoutAServer)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// With a server and an output, nothing lowered.
void BM_IdleWakeUpsWithAServer(benchmark::State& state) {
    const auto sink = benchOutput(state);
    if (!sink) {
        return;
    }
    SoundLayer layer;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    countWakeUps(state, quietSeconds);
}
BENCHMARK(BM_IdleWakeUpsWithAServer)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// With 200 playing streams of one application lowered, and nothing else happening.
void BM_IdleWakeUpsWhileACrowdIsLowered(benchmark::State& state) {
    const auto sink = benchOutput(state);
    if (!sink) {
        return;
    }
    const Crowd players("org.example.IdleCrowd" + std::to_string(::getpid()), true);
    if (!players.waitUntilListed()) {
        state.SkipWithError("the crowd of streams did not start");
        return;
    }
    SoundLayer layer;
    const ServerEvents events;
    // A loaded PipeWire may list the crowd past the deadline once.
    bool lowered = false;
    for (int attempt = 0; attempt < 3 && !lowered; ++attempt) {
        lowered = layer.app.set(0.25, players.id());
    }
    if (!lowered) {
        state.SkipWithError("the crowd could not be lowered");
        return;
    }
    // The lowering is done once the server has applied it and stopped reporting it: a loaded PipeWire reports
    // each lowered stream changed once as it takes the level and often once more as the stream confirms it,
    // trickling in for seconds. Those reports answer the program's own change; quiet starts after them.
    const auto loweredAt = Clock::now();
    for (int i = 0; i < 600 && pactl::levelsOf(players.id()) != std::vector<int>(crowd, 25); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto settled = events.waitForQuiet(std::chrono::seconds(1), std::chrono::seconds(30));
    state.counters["lowering_reports_until_s"] = std::chrono::duration<double>(settled - loweredAt).count();
    state.counters["lowering_reports"] = static_cast<double>(events.count());
    const auto before = events.count();
    countWakeUps(state, quietSeconds);
    state.counters["server_events_per_s"] = static_cast<double>(events.count() - before) / quietSeconds;
}
BENCHMARK(BM_IdleWakeUpsWhileACrowdIsLowered)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
