#pragma once

#include "SessionGenerator.h"

#include "GestureCore/GestureEngine.h"

#include <benchmark/benchmark.h>

namespace ferlune::bench {

// Seconds per item of an iteration over `items` items, printed with an SI prefix (e.g. "20n").
inline benchmark::Counter perItem(std::size_t items) {
    return benchmark::Counter(static_cast<double>(items),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Times a fresh engine over `frames` each iteration, and reports the time per frame.
inline void timeEngine(benchmark::State& state, const std::vector<Frame>& frames, const EngineContext& context) {
    for (auto _ : state) {
        GestureEngine engine;
        for (const Frame& frame : frames) {
            benchmark::DoNotOptimize(engine.process(frame.touches, frame.time, context));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
    state.counters["perFrame"] = perItem(frames.size());
}

} // namespace ferlune::bench
