// "Add App…" with 10,000 installed applications, offscreen: the time from asking for the chooser to its first
// frame painted, and from a keystroke in its search field to the filtered frame painted. Goals: opens within
// 100 ms, the first opening of the run included; a keystroke filters within one frame (16.7 ms). Also counts the
// icons drawn (only visible cells draw one) and the memory pages an opening touches for the first time.
//
// As in the program, the entries are known before anything opens (they are read on a queue of their own at
// start), and the chooser opens from a window already on screen (the settings window), so fonts, the style and
// the widget kinds are in use before the first opening. The program's heap policy applies: large blocks go back to
// the system when freed, so every opening takes its large lists anew.

#include "Platform/Desktop/Sim/SimApplications.h"
#ifdef FERLUNE_HEAP_POLICY
#include "App/Linux/HeapPolicy.h"
#endif
#include "UI/Controls/Style.h"
#include "UI/Trackpad/AppGrid.h"
#include "UI/Trackpad/FavouritesEditor.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/resource.h>

namespace {

using namespace ferlune;

constexpr int entries = 10000;
constexpr double openGoalMs = 100;
constexpr double frameMs = 1000.0 / 60;

// Entries whose names share words, as installed collections do ("… Editor", "… Viewer"), with icon names the
// theme does not have (the drawn placeholder, the costliest lookup).
SimApplications& installed() {
    static SimApplications apps = [] {
        SimApplications made;
        const char* words[] = {"Text", "Image", "Sound", "Video", "Mail", "Web", "Code", "Note", "Photo", "Music"};
        const char* kinds[] = {"Editor", "Viewer", "Player", "Browser", "Manager", "Tool", "Studio", "Reader"};
        for (int i = 0; i < entries; ++i) {
            const std::string name = std::string(words[i % 10]) + " " + kinds[(i / 10) % 8] + " " + std::to_string(i);
            const std::string id = "org.example.App" + std::to_string(i);
            made.installedApps.push_back(
                Applications::Installed{id, "/usr/share/applications/" + id + ".desktop", name, "app-" + id});
        }
        return made;
    }();
    return apps;
}

long pagesTouched() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Paints `window` as the screen would: into a frame kept from one paint to the next, as a window's backing store is.
// (A picture made anew per paint, as grab() makes, is a large block the heap policy takes from the system each time.)
void paintFrame(QWidget& window) {
    static QImage frame;
    if (frame.size() != window.size()) {
        frame = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
    }
    window.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_AddAppOpensWithTenThousandEntries(benchmark::State& state) {
    double worst = 0;
    std::optional<double> first;
    long firstPages = 0;
    long allPages = 0;
    int icons = 0;
    for (auto _ : state) {
        const long pages = pagesTouched();
        const auto start = std::chrono::steady_clock::now();
        AppChooser chooser(installed());
        chooser.show();
        // The first frame: the cells laid out and the visible ones painted with their icons.
        paintFrame(chooser);
        const double ms = millisecondsSince(start);
        state.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
        const long touched = pagesTouched() - pages;
        allPages += touched;
        if (!first) {
            first = ms;
            firstPages = touched;
        }
        icons = chooser.grid()->iconsMade();
    }
    state.counters["first_ms"] = first.value_or(0);
    state.counters["first_new_pages"] = static_cast<double>(firstPages);
    state.counters["new_pages"] = static_cast<double>(allPages) / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = worst;
    state.counters["icons_drawn"] = icons;
    state.counters["goal_met"] = worst <= openGoalMs ? 1 : 0;
}
BENCHMARK(BM_AddAppOpensWithTenThousandEntries)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The part of opening that reads the entries: each application once, in display order. Another application runs
// at each round, so that each makes the order anew rather than taking the one made before.
void BM_DisplayOrderOfTenThousandEntries(benchmark::State& state) {
    std::int64_t pid = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        installed().runningApps = {RunningApp{pid++, std::string("org.example.Other"), std::string("Other"), {}}};
        state.ResumeTiming();
        benchmark::DoNotOptimize(AppGrid::displayOrder(installed()));
    }
    installed().runningApps.clear();
}
BENCHMARK(BM_DisplayOrderOfTenThousandEntries)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_AKeystrokeFiltersTenThousandEntries(benchmark::State& state) {
    AppChooser chooser(installed());
    chooser.show();
    paintFrame(chooser);
    QLineEdit* search = chooser.grid()->searchField();
    // Typing "vi" then deleting it again: a narrowing keystroke and a widening one, each to its painted frame.
    const char* keys[] = {"v", "i", nullptr, nullptr};
    double worst = 0;
    int step = 0;
    for (auto _ : state) {
        const char* key = keys[step % 4];
        const auto start = std::chrono::steady_clock::now();
        if (key != nullptr) {
            QTest::keyClicks(search, key);
        } else {
            QTest::keyClick(search, Qt::Key_Backspace);
        }
        paintFrame(chooser);
        const double ms = millisecondsSince(start);
        state.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
        ++step;
    }
    state.counters["worst_ms"] = worst;
    state.counters["goal_met"] = worst <= frameMs ? 1 : 0;
}
BENCHMARK(BM_AKeystrokeFiltersTenThousandEntries)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The settings window's kinds of widgets and fonts, on screen before the chooser opens from it.
void showOpeningWindow(QWidget& window) {
    auto* column = new QVBoxLayout(&window);
    auto* heading = new QLabel(QStringLiteral("Apps"), &window);
    heading->setFont(Style::font(Style::headlinePixels, QFont::DemiBold));
    column->addWidget(heading);
    auto* field = new QLineEdit(&window);
    field->setPlaceholderText(QStringLiteral("Search"));
    column->addWidget(field);
    auto* list = new QListView(&window);
    list->setFont(Style::font(Style::captionPixels));
    column->addWidget(list);
    column->addWidget(new QPushButton(QStringLiteral("Add App…"), &window));
    window.show();
    paintFrame(window);
}

} // namespace

int main(int argc, char** argv) {
#ifdef FERLUNE_HEAP_POLICY
    ferlune::returnLargeBlocksToTheSystem();
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installed();
    QWidget settings;
    showOpeningWindow(settings);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
