// Frames through Coordinator::process to the dispatched effects, on the simulated desktop, beside the gesture
// engine alone on the same frames.
#include "SessionGenerator.h"

#include "Core/Coordinator.h"
#include "GestureCore/GestureEngine.h"
#include "Platform/ManualScheduler.h"
#include "Platform/Sim/SimAppStripView.h"
#include "Platform/Sim/SimAppVolume.h"
#include "Platform/Sim/SimClipboardSwitch.h"
#include "Platform/Sim/SimCommandActions.h"
#include "Platform/Sim/SimDesktops.h"
#include "Platform/Sim/SimEventTap.h"
#include "Platform/Sim/SimFrontApplication.h"
#include "Platform/Sim/SimHaptics.h"
#include "Platform/Sim/SimHudView.h"
#include "Platform/Sim/SimInputState.h"
#include "Platform/Sim/SimKeyboard.h"
#include "Platform/Sim/SimKeyboardBacklight.h"
#include "Platform/Sim/SimMediaKeys.h"
#include "Platform/Sim/SimPointer.h"
#include "Platform/Sim/SimSessionEvents.h"
#include "Platform/Sim/SimTouchSource.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace ferlune;
using ferlune::bench::Frame;

constexpr std::size_t sessionFrames = 10000;

const std::vector<Frame>& session() {
    static const std::vector<Frame> frames = ferlune::bench::generateSession(sessionFrames);
    return frames;
}

// The generated session's surface, with a hold corner and flick edges like the engine benchmark's context.
Settings benchSettings() {
    Settings settings;
    settings.global.set(Slot::cornerBottomLeft, ActionConfig(ActionKind::pushToTalk));
    settings.flicks.set(Edge::left, ActionConfig(ActionKind::screenshot));
    settings.flicks.set(Edge::bottom, ActionConfig(ActionKind::lockScreen));
    return settings;
}

struct Desktop {
    ManualScheduler touchQueue{0};
    ManualScheduler mainQueue{0};
    SimTouchSource source;
    SimEventTap tap;
    SimPointer pointer;
    SimHaptics haptics;
    SimKeyboard keyboard;
    SimMediaKeys media;
    SimKeyboardBacklight keyboardLight{16, 8};
    SimHudView hudView;
    SimAppStripView stripView;
    SimDesktops desktops;
    SimAppVolume appVolume;
    SimCommandActions commands;
    SimInputState input;
    SimFrontApplication front;
    SimSessionEvents session;
    SimClipboardSwitch clipboard;
    TouchDevice device{"trackpad", 120, 75, 1, true};
    std::unique_ptr<Coordinator> coordinator;

    Desktop() {
        source.devices.push_back({device, std::nullopt});
        coordinator = std::make_unique<Coordinator>(
            Coordinator::Backends{mainQueue, touchQueue, touchQueue, source, tap, pointer, haptics, haptics,
                                  ActionRunner::Backends{keyboard, keyboard, media, keyboardLight, hudView, stripView,
                                                         nullptr, desktops, appVolume, commands, mainQueue},
                                  input, front, session, clipboard, 99});
        coordinator->apply(benchSettings());
        coordinator->setPermission(true);
        coordinator->startTouch();
        coordinator->setLivePublishing(true);
        touchQueue.runPending();
        mainQueue.runPending();
    }
};

void BM_CoordinatorProcess(benchmark::State& state) {
    const auto& frames = session();
    std::size_t effects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto desktop = std::make_unique<Desktop>();
        state.ResumeTiming();
        for (const Frame& frame : frames) {
            desktop->coordinator->process(frame.touches, frame.time, desktop->device);
            desktop->mainQueue.runPending();
        }
        benchmark::ClobberMemory();
        state.PauseTiming();
        effects = desktop->media.presses.size() + desktop->keyboard.posted.size() + desktop->commands.fired.size() +
                  desktop->commands.talks.size();
        desktop.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
    state.counters["perFrame"] =
        benchmark::Counter(static_cast<double>(frames.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["effects"] = static_cast<double>(effects);
}
BENCHMARK(BM_CoordinatorProcess)->Unit(benchmark::kMicrosecond);

// The engine alone on the same frames, with the engine benchmark's context.
void BM_EngineAlone(benchmark::State& state) {
    const auto& frames = session();
    const EngineContext context = ferlune::bench::sessionContext();
    for (auto _ : state) {
        GestureEngine engine;
        for (const Frame& frame : frames) {
            benchmark::DoNotOptimize(engine.process(frame.touches, frame.time, context));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
    state.counters["perFrame"] =
        benchmark::Counter(static_cast<double>(frames.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineAlone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
