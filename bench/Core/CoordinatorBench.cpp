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
        effects = desktop->media.presses.size() + desktop->keyboard.posted.size() + desktop->shell.commands.size() +
                  desktop->windows.moveRequests.size();
        desktop.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
    state.counters["perFrame"] = ferlune::bench::perItem(frames.size());
    state.counters["effects"] = static_cast<double>(effects);
}
BENCHMARK(BM_CoordinatorOnSimulatedDesktop)->Unit(benchmark::kMicrosecond);

// The engine alone on the same frames, with the engine benchmark's context.
void BM_EngineAlone(benchmark::State& state) {
    ferlune::bench::timeEngine(state, ferlune::bench::session(), ferlune::bench::sessionContext());
}
BENCHMARK(BM_EngineAlone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
