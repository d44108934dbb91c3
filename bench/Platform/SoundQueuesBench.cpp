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

} // namespace

BENCHMARK_MAIN();
