// The on-screen display's part of a volume step on the main thread: a show with the next level, then the turn of
// the event loop that paints it, on the X server where there is one (offscreen without a display). "Burst" shows
// four steps in one turn; "AfterFade" is the step that comes while the display fades out, between two slides.
//
// Under callgrind (--callgrind) it prints the instructions of one step beside its floor: the same turn of the event
// loop repainting a plain child of the bar's size in a window of the display's size and kind.
//   valgrind --tool=callgrind build/bench/hud_bench --callgrind
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Overlays/HUD.h"
#include "UI/Overlays/HudWidget.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define FERLUNE_HAVE_CALLGRIND 1
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace ferlune;

// The display with a slide under way: shown and painted, every level of the slide passed once.
struct ShownDisplay {
    HudWidget view;
    ManualScheduler main;
    HUD hud{view, main};
    int step = 0;

    ShownDisplay() {
        for (int i = 0; i <= 16; ++i) {
            show();
            QCoreApplication::processEvents();
        }
    }
    void show() {
        step = (step + 1) % 16;
        hud.show("speaker.wave.2.fill", "Volume", step / 16.0);
    }
    // Lets the display's hide come due, so that it starts fading out.
    void startFade() { main.advance(HUD::hideDelay); }
};

// The floor: a window of the display's size and kind whose only child, of the bar's size, fills itself plainly.
class PlainChild final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
};

struct PlainWindow {
    QWidget window{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint};
    PlainChild* child = new PlainChild(&window);

    PlainWindow() {
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.setFixedSize(static_cast<int>(HUD::panelSize), static_cast<int>(HUD::panelSize));
        child->setGeometry(25, 150, HudWidget::barWidth, 6);
        window.show();
        QCoreApplication::processEvents();
    }
    void step() {
        child->update();
        QCoreApplication::processEvents();
    }
};

void BM_HudStep(benchmark::State& state) {
    const int showsPerTurn = static_cast<int>(state.range(0));
    ShownDisplay display;
    for (auto _ : state) {
        for (int i = 0; i < showsPerTurn; ++i) {
            display.show();
        }
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * showsPerTurn);
}
BENCHMARK(BM_HudStep)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_HudStepAfterFade(benchmark::State& state) {
    ShownDisplay display;
    for (auto _ : state) {
        state.PauseTiming();
        display.startFade();
        state.ResumeTiming();
        display.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_HudStepAfterFade)->Unit(benchmark::kMicrosecond);

void BM_PlainRepaintFloor(benchmark::State& state) {
    PlainWindow plain;
    for (auto _ : state) {
        plain.step();
    }
}
BENCHMARK(BM_PlainRepaintFloor)->Unit(benchmark::kMicrosecond);

#ifdef FERLUNE_HAVE_CALLGRIND
// The instructions callgrind dumped for this process under `phase`; the dump is removed once read.
unsigned long long dumpedInstructions(const std::string& phase) {
    const std::string prefix = "callgrind.out." + std::to_string(::getpid()) + ".";
    constexpr std::string_view trigger = "desc: Trigger: Client Request: ";
    unsigned long long found = 0;
    std::vector<std::filesystem::path> read;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (!entry.path().filename().string().starts_with(prefix)) {
            continue;
        }
        std::ifstream dump(entry.path());
        std::string line;
        std::string name;
        unsigned long long total = 0;
        while (std::getline(dump, line)) {
            if (line.starts_with(trigger)) {
                name = line.substr(trigger.size());
            } else if (line.starts_with("totals: ")) {
                // The events of this dump; "summary:" may count from before the last zeroing.
                total = std::strtoull(line.c_str() + std::strlen("totals: "), nullptr, 10);
            }
        }
        if (name == phase) {
            found += total;
            read.push_back(entry.path());
        }
    }
    for (const auto& path : read) {
        std::filesystem::remove(path);
    }
    return found;
}

// The instructions of `steps` calls of `step` (each ending in a turn of the event loop), averaged; what `prepare`
// does before each is not counted.
double instructionsPerStep(const char* phase, int steps, const std::function<void()>& step,
                           const std::function<void()>& prepare = {}) {
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < steps; ++i) {
        if (prepare) {
            CALLGRIND_TOGGLE_COLLECT;
            prepare();
            CALLGRIND_TOGGLE_COLLECT;
        }
        step();
    }
    CALLGRIND_DUMP_STATS_AT(phase);
    return static_cast<double>(dumpedInstructions(phase)) / steps;
}

int countInstructions() {
    if (RUNNING_ON_VALGRIND == 0) {
        std::fprintf(stderr, "hud_bench --callgrind: run it under valgrind --tool=callgrind\n");
        return 2;
    }
    constexpr double goal = 100'000;
    constexpr int steps = 64;

    // The first slide after start: the display shown once, then every level for the first time.
    double firstSlide = 0;
    {
        HudWidget view;
        ManualScheduler main;
        HUD hud(view, main);
        hud.show("speaker.wave.2.fill", "Volume", 0.0);
        QCoreApplication::processEvents();
        int level = 0;
        const auto nextLevel = [&] {
            hud.show("speaker.wave.2.fill", "Volume", ++level / 100.0);
            QCoreApplication::processEvents();
        };
        firstSlide = instructionsPerStep("first-slide", 100, nextLevel);
    }

    ShownDisplay display;
    const auto showAndPaint = [&] {
        display.show();
        QCoreApplication::processEvents();
    };
    const double shown = instructionsPerStep("shown", steps, showAndPaint);
    const double afterFade = instructionsPerStep("after-fade", steps, showAndPaint, [&] { display.startFade(); });
    PlainWindow plain;
    const double floor = instructionsPerStep("floor", steps, [&] { plain.step(); });

    if (shown == 0 || floor == 0) {
        std::fprintf(stderr, "hud_bench --callgrind: callgrind dumped no counts into the working folder\n");
        return 1;
    }
    std::printf("Instructions of one volume step on the display, shown and painted (callgrind, every thread):\n");
    std::printf("  %-56s %10.0f\n", "step while shown", shown);
    std::printf("  %-56s %10.0f\n", "step while fading out (the fade is cancelled)", afterFade);
    std::printf("  %-56s %10.0f\n", "first slide after start, every level new", firstSlide);
    std::printf("  %-56s %10.0f\n", "floor: a plain child of the bar's size repainted", floor);
    std::printf("  goal %-51s %10.0f (≤ %.0f, %.1f× the floor): %s\n", "step while shown", shown, goal, shown / floor,
                shown <= goal ? "met" : "MISSED");
    return 0;
}
#endif

} // namespace

int main(int argc, char** argv) {
    // On the display's own platform, as the program runs: X11 wherever there is a display, offscreen only without.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    std::printf("hud_bench on the %s platform\n", qPrintable(QGuiApplication::platformName()));
    if (argc == 2 && std::strcmp(argv[1], "--callgrind") == 0) {
#ifdef FERLUNE_HAVE_CALLGRIND
        return countInstructions();
#else
        std::fprintf(stderr, "hud_bench was built without valgrind's headers\n");
        return 2;
#endif
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
