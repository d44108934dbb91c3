// The engine context built after an application switch, with one application profile and with 500: the switch
// should cost the same whatever the number of profiles, since the profile is looked up once per context.
//
//   build/bench/engine_bench --benchmark_filter=ContextAfterSwitch
#include "GestureCore/EngineContextBuilder.h"
#include "ProfiledSettings.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ferlune;

void BM_ContextAfterSwitch(benchmark::State& state) {
    const int profiles = static_cast<int>(state.range(0));
    // The last profile is the application switched to, so a lookup walks them all.
    const Settings settings = bench::withProfiles(profiles);
    EngineContextInputs inputs;
    inputs.bundleID = settings.apps.back().bundleID;
    inputs.width = 120;
    inputs.height = 75;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildEngineContext(settings, inputs));
    }
    state.counters["profiles"] = profiles;
}
BENCHMARK(BM_ContextAfterSwitch)->Arg(1)->Arg(500)->Unit(benchmark::kNanosecond);

} // namespace
