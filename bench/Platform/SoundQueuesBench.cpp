// A volume step and a microphone toggle on the audio queue while per-application volume keeps a crowd of streams
// lowered on its own queue, on the real sound server (run it under scripts/with-services.sh, with
// FERLUNE_SOUND_SERVER=pipewire for PipeWire). Each should stay far below half a second however long the crowd
// takes.
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Linux/PulseOutputVolume.h"
#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Support/ChildProcess.h"
#include "Support/Pactl.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include <unistd.h>

namespace {

using namespace ferlune;

constexpr int crowd = 200;

// The crowd, lowered again and again on the app-volume queue for as long as the object lives.
class LoweredCrowd {
public:
    LoweredCrowd()
        : players_({FERLUNE_STREAM_CROWD, std::to_string(crowd), id_}),
          volume_(std::make_unique<ServerAppVolume>(server_, records_, appVolumeQueue_, main_,
                                                    ServerAppVolume::Desktop{}, ::getpid())) {
        for (int i = 0; i < 600 && pactl::levelsOf(id_).size() != crowd; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        churn_ = std::thread([this] {
            for (int i = 0; !stop_; ++i) {
                std::promise<bool> done;
                main_.sync([&] { volume_->set(i % 2 == 0 ? 0.25 : 0.5, id_, [&](bool ok) { done.set_value(ok); }); });
                done.get_future().wait();
            }
        });
    }
    ~LoweredCrowd() {
        stop_ = true;
        churn_.join();
        main_.sync([this] {
            volume_->restoreNow();
            volume_.reset();
        });
    }
    bool ready() const { return pactl::levelsOf(id_).size() == crowd; }

private:
    // A fresh id for every crowd, so that the streams of the one before, still going away, are not counted.
    inline static int made_ = 0;
    std::string id_ = "org.example.BenchCrowd" + std::to_string(::getpid()) + "x" + std::to_string(++made_);
    ChildProcess players_;
    PulseConnection connection_{"Ferlune bench app volume"};
    PulseSoundServer server_{connection_};
    SimRecordStore records_;
    SerialQueue appVolumeQueue_{"bench-app-volume"};
    SerialQueue main_{"bench-main"};
    std::unique_ptr<ServerAppVolume> volume_;
    std::atomic<bool> stop_{false};
    std::thread churn_;
};

void BM_VolumeStepWhileACrowdIsLowered(benchmark::State& state) {
    if (!pactl::serverRunning()) {
        state.SkipWithError("no sound server (PULSE_SERVER)");
        return;
    }
    pactl::NullSink sink("ferlune_bench_output");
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
    if (!pactl::serverRunning()) {
        state.SkipWithError("no sound server (PULSE_SERVER)");
        return;
    }
    pactl::NullSink sink("ferlune_bench_output");
    const auto fifo = std::filesystem::temp_directory_path() / ("ferlune-bench-mic-" + std::to_string(::getpid()));
    pactl::Module mic(pactl::microphoneModule("ferlune_bench_mic", fifo.string(), pactl::cardProperties));
    LoweredCrowd lowered;
    if (!mic.loaded()) {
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
    if (!pactl::serverRunning()) {
        state.SkipWithError("no sound server (PULSE_SERVER)");
        return;
    }
    pactl::NullSink sink("ferlune_bench_output");
    const std::string id = "org.example.QuietCrowd" + std::to_string(::getpid());
    ChildProcess players({FERLUNE_STREAM_CROWD, std::to_string(crowd), id});
    for (int i = 0; i < 600 && pactl::levelsOf(id).size() != crowd; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pactl::levelsOf(id).size() != crowd) {
        state.SkipWithError("the crowd of streams did not start");
        return;
    }
    PulseConnection connection("Ferlune bench app volume", std::nullopt, PulseConnection::slowListTimeout);
    PulseSoundServer server(connection);
    SimRecordStore records;
    SerialQueue appVolumeQueue("bench-app-volume");
    SerialQueue main("bench-main");
    std::unique_ptr<ServerAppVolume> volume;
    std::promise<bool> lowered;
    main.sync([&] {
        volume = std::make_unique<ServerAppVolume>(server, records, appVolumeQueue, main, ServerAppVolume::Desktop{},
                                                   ::getpid());
        volume->followStreams();
        volume->set(0.25, id, [&](bool done) { lowered.set_value(done); });
    });
    if (!lowered.get_future().get()) {
        state.SkipWithError("the crowd could not be lowered");
        return;
    }
    // The server's reports of the lowering itself settle first.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    constexpr double quiet = 5;
    std::uint64_t asked = 0;
    for (auto _ : state) {
        const auto before = connection.exchanges();
        std::this_thread::sleep_for(std::chrono::duration<double>(quiet));
        asked += connection.exchanges() - before;
    }
    state.counters["requests_per_second"] =
        static_cast<double>(asked) / (quiet * static_cast<double>(state.iterations()));
    main.sync([&] {
        volume->restoreNow();
        volume.reset();
    });
}
BENCHMARK(BM_QuietWhileACrowdIsLowered)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
