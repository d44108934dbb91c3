// Time per frame of the gesture engine over a realistic session, and of the zone classification alone.
// The program counts allocations through its own operator new to show that a frame without events allocates
// nothing; the session benchmark fails when one does.
#include "EngineTiming.h"
#include "SessionGenerator.h"
#include "Support/AllocationCounter.h"

#include "GestureCore/GestureEngine.h"
#include "GestureCore/Zones.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ferlune;
using ferlune::bench::Frame;
using ferlune::bench::session;

void BM_ProcessSession(benchmark::State& state) {
    const std::vector<Frame>& frames = session();
    const EngineContext context = ferlune::bench::sessionContext();

    // One untimed pass to check the allocation promise and to describe the session.
    std::size_t quietFrames = 0;
    std::size_t quietAllocations = 0;
    std::size_t events = 0;
    {
        GestureEngine engine;
        for (const Frame& frame : frames) {
            const std::size_t before = allocationCount();
            const EngineEvents out = engine.process(frame.touches, frame.time, context);
            if (out.empty()) {
                ++quietFrames;
                quietAllocations += allocationCount() - before;
            }
            events += out.size();
        }
    }
    if (quietAllocations != 0) {
        state.SkipWithError("a frame without events allocated");
        return;
    }

    ferlune::bench::timeEngine(state, frames, context);
    state.counters["quietFrames"] = static_cast<double>(quietFrames);
    state.counters["events"] = static_cast<double>(events);
    state.counters["quietAllocs"] = static_cast<double>(quietAllocations);
}
BENCHMARK(BM_ProcessSession)->Unit(benchmark::kMicrosecond);

void BM_Classify(benchmark::State& state) {
    std::vector<TouchPoint> points;
    for (const Frame& frame : session()) {
        if (!frame.touches.empty()) {
            points.push_back(frame.touches.front());
        }
    }
    const EngineContext context = ferlune::bench::sessionContext();
    for (auto _ : state) {
        for (const TouchPoint& p : points) {
            benchmark::DoNotOptimize(Zones::classify(p.x, p.y, context.width, context.height, context.feel));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
    state.counters["perPoint"] = ferlune::bench::perItem(points.size());
}
BENCHMARK(BM_Classify)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
