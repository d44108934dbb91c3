// What large clips cost the main thread and memory, offscreen: a frame of the clip wheel and a change of the
// Clipboard page with a 50 MB text among the clips; captures, wheel steps, page rows and pin toggles with fifty long
// texts in several scripts; the resident memory the wheel adds while it scrolls through fifty 4K screenshots; the
// time to ready, and to the favourites loaded, with thirty 4K favourites; quitting just after start with a 300 MB
// favourites file, and what two starts leave beside a damaged one.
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

#include <algorithm>
#include <ctime>
#include <fstream>
#include <random>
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

// The same, sleeping between events: the main thread's CPU counts only what it does.
void sleepUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

// A text of about `bytes` bytes in Cyrillic, Greek, Devanagari and Chinese, different for each `seed`.
std::string longText(int seed, std::size_t bytes) {
    const std::string words[] = {"\u0441\u043B\u043E\u0432\u043E ", "\u03BB\u03CC\u03B3\u03BF\u03C2 ",
                                 "\u0936\u092C\u094D\u0926 ", "\u5B57 "};
    std::string text = "#" + std::to_string(seed) + " ";
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += words[i % 4];
    }
    return text;
}

// A clipboard another program owns, read on a queue of its own as the X11 clipboard is.
class QueuedClipboard final : public Clipboard {
public:
    class Offer final : public ClipboardOffer {
    public:
        explicit Offer(std::string text) : text_(std::move(text)) {}
        std::optional<std::vector<std::string>> types() override { return std::vector<std::string>{"UTF8_STRING"}; }
        Read text(std::size_t) override { return {Outcome::read, text_}; }
        Read image(std::size_t) override { return {}; }

    private:
        std::string text_;
    };

    explicit QueuedClipboard(Executor& queue) : queue_(queue) {}
    std::int64_t changeCount() override { return count_; }
    void read(std::function<void(ClipboardOffer&)> work) override {
        queue_.async([text = text_, work = std::move(work)] {
            Offer offer(text);
            work(offer);
        });
    }
    void writeText(const std::string& text) override { copy(text); }
    void writePng(const std::string&) override { ++count_; }
    void copy(std::string text) {
        text_ = std::move(text);
        ++count_;
    }

private:
    Executor& queue_;
    std::string text_;
    std::int64_t count_ = 0;
};

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Fifty texts of 100 KB or twenty of 5 MB, ten of them favourites loaded from the file and five of those copied
// again: the main thread's CPU per capture (from the look at the clipboard to the copy taken, the wait on the
// reading queue included), for the open page to show the new copy, per wheel (what each step of the slide asks
// for), for the stars of the page's rows, per clip put back, per pin toggle on the open page.
void BM_MainThreadWithLongTexts(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const QTemporaryDir folder;
    const auto file = std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json";
    std::vector<Clip> favourites;
    for (int i = 0; i < 10; ++i) {
        favourites.push_back(Clip{Uuid::random(), ClipItem::text(longText(i, size)), std::nullopt, 0});
    }
    PinnedClipsFile::save(favourites, file);
    favourites.clear();
    for (auto _ : state) {
        MainQueue main;
        SerialQueue reads("bench-reads");
        SerialQueue files("bench-files");
        QueuedClipboard clipboard(reads);
        SimFrontApplication front;
        ClipboardHistory history(ClipboardHistory::Backends{
            .clipboard = clipboard, .front = front, .main = main, .pinnedFile = file, .files = &files});
        waitUntil([&] { return history.isPinnedLoaded(); });
        history.setEnabled(true);
        // Told first of each capture, before the page: when the history has taken the copy.
        double taken = 0;
        const Subscription watch = history.recent.subscribe([&](const auto&) { taken = threadMilliseconds(); });
        ClipFavourites page(history);
        page.show();
        QCoreApplication::processEvents();
        const std::uint64_t comparedBefore = ClipItem::contentComparisons();
        std::vector<double> captures;
        std::vector<double> pageRows;
        for (int i = 0; i < count; ++i) {
            clipboard.copy(longText(i < 5 ? i : 100 + i, size));
            const std::size_t captured = history.recent.value().size();
            const bool full = captured == ClipboardHistory::maxRecent;
            const Uuid newest = full ? history.recent.value().front().id : Uuid();
            const double start = threadMilliseconds();
            history.poll();
            sleepUntil([&] {
                return full ? history.recent.value().front().id != newest : history.recent.value().size() > captured;
            });
            QCoreApplication::processEvents();
            captures.push_back(taken - start);
            pageRows.push_back(threadMilliseconds() - taken);
        }
        std::sort(captures.begin(), captures.end());
        std::sort(pageRows.begin(), pageRows.end());
        double start = threadMilliseconds();
        const std::vector<Clip> wheel = history.wheel();
        const double wheelStep = threadMilliseconds() - start;
        start = threadMilliseconds();
        int stars = 0;
        for (const Clip& clip : history.recent.value()) {
            stars += history.isPinned(clip) ? 1 : 0;
        }
        const double pageStars = threadMilliseconds() - start;
        start = threadMilliseconds();
        history.put(history.recent.value().back());
        const double put = threadMilliseconds() - start;
        start = threadMilliseconds();
        history.togglePin(history.recent.value().front());
        QCoreApplication::processEvents();
        const double toggle = threadMilliseconds() - start;
        files.sync([] {});
        state.counters["capture_p50_ms"] = captures[captures.size() / 2];
        state.counters["capture_max_ms"] = captures.back();
        state.counters["page_new_row_p50_ms"] = pageRows[pageRows.size() / 2];
        state.counters["page_new_row_max_ms"] = pageRows.back();
        state.counters["wheel_step_ms"] = wheelStep;
        state.counters["page_stars_ms"] = pageStars;
        state.counters["put_ms"] = put;
        state.counters["pin_toggle_ms"] = toggle;
        state.counters["whole_texts_compared"] = static_cast<double>(ClipItem::contentComparisons() - comparedBefore);
        benchmark::DoNotOptimize(wheel.size() + static_cast<std::size_t>(stars));
    }
}
BENCHMARK(BM_MainThreadWithLongTexts)
    ->Args({100'000, 50})
    ->Args({5'000'000, 20})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Quitting half a second after start while a 300 MB favourites file is still being read, and what two starts
// leave in the folder when that file is damaged. The file is made in a temporary folder and removed after.
void BM_QuitWhileA300MBFavouritesFileIsRead(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto file = std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json";
    {
        std::mt19937 random(7);
        std::vector<Clip> favourites;
        for (int i = 0; i < 15; ++i) {
            std::string bytes(15'000'000, '\0');
            for (char& byte : bytes) {
                byte = static_cast<char>(random());
            }
            favourites.push_back(Clip{Uuid::random(), ClipItem::image(std::move(bytes)), std::nullopt, 0});
        }
        PinnedClipsFile::save(favourites, file);
    }
    for (auto _ : state) {
        MainQueue main;
        auto files = std::make_unique<SerialQueue>("bench-files");
        SimClipboard clipboard;
        SimFrontApplication front;
        auto history = std::make_unique<ClipboardHistory>(ClipboardHistory::Backends{
            .clipboard = clipboard, .front = front, .main = main, .pinnedFile = file, .files = files.get()});
        QElapsedTimer timer;
        timer.start();
        waitUntil([&] { return timer.elapsed() >= 500; });
        const bool loaded = history->isPinnedLoaded();
        timer.restart();
        history.reset();
        files.reset();
        state.counters["quit_ms"] = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        state.counters["loaded_before_quit"] = loaded ? 1 : 0;
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    std::ofstream(file, std::ios::app) << "damage";
    for (std::time_t start : {1000, 2000}) {
        PinnedClipsFile::load(file, [start] { return start; });
    }
    double folderBytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        folderBytes += static_cast<double>(entry.file_size());
    }
    state.counters["folder_MB_after_two_damaged_starts"] = folderBytes / 1e6;
}
BENCHMARK(BM_QuitWhileA300MBFavouritesFileIsRead)->Iterations(1)->Unit(benchmark::kMillisecond);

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
