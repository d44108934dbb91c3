// Frames through Coordinator::process to the dispatched effects, on the simulated desktop (recorded effects, manual
// queues), beside the gesture engine alone on the same frames. What users feel, on the real desktop's services,
// is measured by frame_effect_bench.
#include "EngineTiming.h"
#include "SessionGenerator.h"

#include "Core/CoordinatorHarness.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace ferlune;
using ferlune::bench::Frame;

// The generated session's surface, with a hold corner and flick edges like the engine benchmark's context.
Settings benchSettings() {
    Settings settings;
    settings.global.set(Slot::cornerBottomLeft, ActionConfig(ActionKind::pushToTalk));
    settings.flicks.set(Edge::left, ActionConfig(ActionKind::screenshot));
    settings.flicks.set(Edge::bottom, ActionConfig(ActionKind::lockScreen));
    return settings;
}

// The coordinator on the simulated desktop, started on the generated session's 120 x 75 mm trackpad.
std::unique_ptr<CoordinatorHarness> startDesktop() {
    auto desktop = std::make_unique<CoordinatorHarness>(TouchDevice{"trackpad", 120, 75, 1, true});
    desktop->start(nullptr, benchSettings());
    desktop->coordinator->setLivePublishing(true);
    desktop->settle();
    return desktop;
}

void BM_CoordinatorOnSimulatedDesktop(benchmark::State& state) {
    const auto& frames = ferlune::bench::session();
    std::size_t effects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto desktop = startDesktop();
        state.ResumeTiming();
        for (const Frame& frame : frames) {
            desktop->coordinator->process(frame.touches, frame.time, desktop->device);
            desktop->mainQueue.runPending();
        }
        benchmark::ClobberMemory();
        state.PauseTiming();
        desktop->audioQueue.runPending();
        effects = desktop->volumeLevel.steps.size() + desktop->brightnessLevel.steps.size() +
                  desktop->media.presses.size() + desktop->keyboard.posted.size() + desktop->shell.commands.size() +
                  desktop->windows.moveRequests.size();
        desktop.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
    state.counters["perFrame"] = ferlune::bench::perItem(frames.size());
    state.counters["effects"] = static_cast<double>(effects);
}
BENCHMARK(BM_CoordinatorOnSimulatedDesktop)->Unit(benchmark::kMicrosecond);

// Quiet frames: one finger resting in the middle of the surface, moving a little each frame at 137 Hz, as while
// the pointer is moved. No frame yields an event; the figures say what such a frame costs beyond the engine:
// "mainTasks" is the main-queue tasks posted per frame, "contextBuilds" the engine contexts built per frame.
// Argument: whether live publishing is on (the panel or settings window shown).
void BM_QuietFrames(benchmark::State& state) {
    constexpr int frames = 1370;
    constexpr double interval = 1.0 / 137;
    auto desktop = startDesktop();
    desktop->coordinator->setLivePublishing(state.range(0) != 0);
    desktop->settle();
    std::vector<TouchPoint> touches{TouchPoint{1, 60, 37, 5}};
    double time = desktop->touchQueue.now();
    std::size_t mainTasks = 0;
    const std::uint64_t buildsBefore = desktop->coordinator->contextBuilds();
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            time += interval;
            touches[0].x = 60 + 0.01 * (i % 100);
            desktop->coordinator->process(touches, time, desktop->device);
            mainTasks += desktop->mainQueue.runPending();
        }
    }
    const double total = static_cast<double>(state.iterations()) * frames;
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
    state.counters["perFrame"] = ferlune::bench::perItem(frames);
    state.counters["mainTasks"] = static_cast<double>(mainTasks) / total;
    state.counters["contextBuilds"] = static_cast<double>(desktop->coordinator->contextBuilds() - buildsBefore) / total;
}
BENCHMARK(BM_QuietFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The engine alone on the same frames, with the engine benchmark's context.
void BM_EngineAlone(benchmark::State& state) {
    ferlune::bench::timeEngine(state, ferlune::bench::session(), ferlune::bench::sessionContext());
}
BENCHMARK(BM_EngineAlone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
