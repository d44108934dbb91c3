// What large clips cost the main thread and memory, offscreen: a frame of the clip wheel and a change of the
// Clipboard page with a 50 MB text among the clips; the resident memory the wheel adds while it scrolls through
// fifty 4K screenshots; the time to ready, and to the favourites loaded, with thirty 4K favourites.
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/PinnedClipsFile.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "ScreenshotPng.h"
#include "UI/Overlays/ClipWheelWidget.h"
#include "UI/SettingsView/ClipboardTab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

using namespace ferlune;

constexpr std::size_t fiftyMegabytes = 50'000'000;

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// A 4K screenshot's PNG, each one different.
std::string screenshot(int seed) {
    return bench::screenshotPng(QSize(3840, 2160), seed, 7, 40);
}

Clip textClip(std::string text) {
    return Clip{Uuid::random(), ClipItem::text(std::move(text)), std::nullopt, 0};
}

void waitUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void BM_WheelFrameWithA50MBClip(benchmark::State& state) {
    MainQueue main;
    SerialQueue work("bench-previews");
    ClipWheelWidget wheel({.previews = &work, .main = &main});
    const std::vector<Clip> clips = {textClip(std::string(fiftyMegabytes, 'x')), textClip("short"),
                                     textClip("another")};
    wheel.setModel(ClipWheelModel{clips, 0, 0, false});
    wheel.grab();
    waitUntil([&] { return !wheel.characterCount(clips[0]).isEmpty(); });
    std::size_t selected = 0;
    for (auto _ : state) {
        selected = (selected + 1) % 2;
        wheel.setModel(ClipWheelModel{clips, 0, selected, false});
        wheel.settle();
        benchmark::DoNotOptimize(wheel.grab());
    }
}
BENCHMARK(BM_WheelFrameWithA50MBClip)->Unit(benchmark::kMillisecond);

void BM_PageChangeWithA50MBClip(benchmark::State& state) {
    MainQueue main;
    SimClipboard clipboard;
    SimFrontApplication front;
    const QTemporaryDir folder;
    ClipboardHistory history(ClipboardHistory::Backends{
        .clipboard = clipboard,
        .front = front,
        .main = main,
        .pinnedFile = std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json"});
    waitUntil([&] { return history.isPinnedLoaded(); });
    ClipFavourites page(history);
    page.show();
    const Clip huge = textClip(std::string(fiftyMegabytes, 'x'));
    int copies = 0;
    for (auto _ : state) {
        // A later copy, with the large one still on the page.
        history.recent.set({textClip("copy " + std::to_string(++copies)), huge});
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PageChangeWithA50MBClip)->Unit(benchmark::kMillisecond);

void BM_WheelScrollsThroughFifty4KScreenshots(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Clip> clips;
        for (int i = 0; i < 50; ++i) {
            clips.push_back(Clip{Uuid::random(), ClipItem::image(screenshot(i)), std::nullopt, 0});
        }
        std::size_t stored = 0;
        for (const Clip& clip : clips) {
            stored += clip.item.bytes().size();
        }
        MainQueue main;
        SerialQueue work("bench-previews");
        ClipWheelWidget wheel({.previews = &work, .main = &main});
        wheel.setModel(ClipWheelModel{clips, 0, 0, false});
        const double before = residentMegabytes();
        double peak = before;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            wheel.setModel(ClipWheelModel{clips, 0, i, false});
            wheel.settle();
            wheel.grab();
            waitUntil([&] { return !wheel.previews().preview(clips[i]).thumbnail.isNull(); });
            wheel.grab();
            peak = std::max(peak, residentMegabytes());
        }
        state.counters["stored_MB"] = static_cast<double>(stored) / 1e6;
        state.counters["added_MB"] = residentMegabytes() - before;
        state.counters["peak_added_MB"] = peak - before;
    }
}
BENCHMARK(BM_WheelScrollsThroughFifty4KScreenshots)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ReadyWithThirty4KFavourites(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto file = std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json";
    std::vector<Clip> favourites;
    for (int i = 0; i < 30; ++i) {
        favourites.push_back(Clip{Uuid::random(), ClipItem::image(screenshot(100 + i)), std::nullopt, 0});
    }
    PinnedClipsFile::save(favourites, file);
    for (auto _ : state) {
        MainQueue main;
        SerialQueue files("bench-files");
        SimClipboard clipboard;
        SimFrontApplication front;
        QElapsedTimer timer;
        timer.start();
        ClipboardHistory history(ClipboardHistory::Backends{
            .clipboard = clipboard, .front = front, .main = main, .pinnedFile = file, .files = &files});
        // What start-up waits for: the history made.
        state.counters["ready_ms"] = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        waitUntil([&] { return history.isPinnedLoaded(); });
        state.counters["loaded_ms"] = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // A pin toggle: what the main thread does before the next frame.
        timer.restart();
        history.togglePin(history.pinned.value().front());
        state.counters["pin_toggle_ms"] = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        files.sync([] {});
    }
}
BENCHMARK(BM_ReadyWithThirty4KFavourites)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
