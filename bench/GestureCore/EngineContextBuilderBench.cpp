// The engine context built after an application switch, with one application profile and with 500: the switch
// should cost the same whatever the number of profiles, since the profile is looked up once per context.
//
//   build/bench/engine_bench --benchmark_filter=ContextAfterSwitch
#include "GestureCore/EngineContextBuilder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace ferlune;

// `count` enabled profiles, each with its own bottom edge and a corner of its own; the last is the application
// switched to, so a lookup walks them all.
Settings withProfiles(int count) {
    Settings settings;
    settings.apps.clear();
    for (int i = 0; i < count; ++i) {
        AppProfile profile;
        profile.bundleID = "org.example.App" + std::to_string(i);
        profile.name = "App " + std::to_string(i);
        profile.enabled = true;
        profile.overrides.set(Slot::edgeBottom, ActionConfig(ActionKind::tabs));
        profile.overrides.set(Slot::cornerTopLeft, ActionConfig(ActionKind::lockScreen));
        settings.apps.push_back(std::move(profile));
    }
    return settings;
}

void BM_ContextAfterSwitch(benchmark::State& state) {
    const int profiles = static_cast<int>(state.range(0));
    const Settings settings = withProfiles(profiles);
    EngineContextInputs inputs;
    inputs.bundleID = "org.example.App" + std::to_string(profiles - 1);
    inputs.width = 120;
    inputs.height = 75;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildEngineContext(settings, inputs));
    }
    state.counters["profiles"] = profiles;
}
BENCHMARK(BM_ContextAfterSwitch)->Arg(1)->Arg(500)->Unit(benchmark::kNanosecond);

} // namespace
