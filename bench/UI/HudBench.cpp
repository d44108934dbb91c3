// The on-screen display's part of a volume step on the main thread: a show with the next level, then the turn of
// the event loop that paints it, on the offscreen platform. "Burst" shows four steps in one turn.
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Overlays/HUD.h"
#include "UI/Overlays/HudWidget.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace ferlune;

void BM_HudStep(benchmark::State& state) {
    const int showsPerTurn = static_cast<int>(state.range(0));
    HudWidget view;
    ManualScheduler main;
    HUD hud(view, main);
    hud.show("speaker.wave.2.fill", "Volume", 0.5);
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < showsPerTurn; ++i) {
            step = (step + 1) % 16;
            hud.show("speaker.wave.2.fill", "Volume", step / 16.0);
        }
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * showsPerTurn);
}
BENCHMARK(BM_HudStep)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
