#include "Platform/Clipboard/Linux/X11Clipboard.h"
#include "Platform/Audio/Sim/SimMediaKeys.h"
#include "Platform/Clipboard/ClipSlide.h"
#include "Platform/Clipboard/ClipWheelHUD.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/PinnedClipsFile.h"
#include "Platform/Clipboard/Sim/SimClipWheelView.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "Platform/Keys/KeyPoster.h"
#include "Platform/Overlays/HUD.h"
#include "Platform/Overlays/Sim/SimHudView.h"
#include "Platform/Pointer/EventMarker.h"
#include "Support/RequireService.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// Xlib last: its macros (Bool, Status) break Qt's headers.
#include "Platform/Keys/Linux/X11KeyboardOutput.h"
#include "Platform/X11/X11TestSession.h"
#include "Platform/X11/XConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ferlune {
namespace {

// The test binary's one QGuiApplication on the X server; none without a display.
QGuiApplication* guiApplication() {
    static std::unique_ptr<QGuiApplication> app = []() -> std::unique_ptr<QGuiApplication> {
        if (std::getenv("DISPLAY") == nullptr) {
            return nullptr;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "platform_clipboard_x11_tests";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    return app.get();
}

bool xclipAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
}

// The test's main queue: a manual scheduler on the test's thread, to which the clipboard queue hands its results
// through an inbox (the manual scheduler itself is for one thread only).
class TestMain final : public Executor {
public:
    void async(Task task) override {
        if (isCurrent()) {
            manual_.async(std::move(task));
            return;
        }
        const std::lock_guard lock(mutex_);
        inbox_.push_back(std::move(task));
    }
    void sync(Task task) override { manual_.sync(std::move(task)); }
    DelayedTask after(double seconds, Task task) override { return manual_.after(seconds, std::move(task)); }
    bool isCurrent() const override { return std::this_thread::get_id() == thread_; }

    // Takes what other threads handed over and runs every task due now.
    void runPending() {
        takeInbox();
        manual_.runPending();
    }
    void advance(double seconds) {
        takeInbox();
        manual_.advance(seconds);
    }
    std::size_t pendingCount() {
        takeInbox();
        return manual_.pendingCount();
    }

private:
    void takeInbox() {
        std::vector<Task> tasks;
        {
            const std::lock_guard lock(mutex_);
            tasks.swap(inbox_);
        }
        for (Task& task : tasks) {
            manual_.async(std::move(task));
        }
    }

    ManualScheduler manual_;
    std::thread::id thread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::vector<Task> inbox_;
};

// Serves our end of the X connection (selection requests, change notices) and runs what the clipboard queue
// handed to `main` until `done` or the deadline.
bool waitFor(const std::function<bool()>& done, TestMain* main = nullptr, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (main != nullptr) {
            main->runPending();
        }
    }
    return true;
}

QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10, 120, 200, 180));
    image.setPixelColor(1, 1, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(guiApplication() != nullptr, "X server");
        FERLUNE_REQUIRE_SERVICE(xclipAvailable(), "xclip");
        clipboard = std::make_unique<X11Clipboard>(queue, main, patientRead);
        history = std::make_unique<ClipboardHistory>(ClipboardHistory::Backends{
            .clipboard = *clipboard,
            .front = front,
            .main = main,
            .pinnedFile = std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json"});
        main.runPending();
        history->setEnabled(true);
        // Qt takes the selection with the time of the last event it saw: the test lets it see each copy first, as
        // the program's event loop does long before the user pastes.
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &qtSaw,
                         [this](QClipboard::Mode mode) { qtChanges += mode == QClipboard::Clipboard ? 1 : 0; });
    }
    void TearDown() override {
        for (auto& owner : owners) {
            owner->closeWriteChannel();
            owner->waitForFinished(2000);
        }
        queue.sync([] {});
    }

    // Another process copies `bytes` as `type` with xclip; returns once our clipboard has seen the change.
    void xclipCopy(const QByteArray& bytes, const QString& type = QStringLiteral("UTF8_STRING")) {
        const auto before = clipboard->changeCount();
        const int qtBefore = qtChanges;
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-i"});
        ASSERT_TRUE(xclip.waitForStarted());
        xclip.write(bytes);
        xclip.closeWriteChannel();
        // xclip forks a child that serves the selection; the parent returns once it owns it.
        ASSERT_TRUE(waitFor([&] { return xclip.state() == QProcess::NotRunning; }));
        ASSERT_TRUE(waitFor([&] { return clipboard->changeCount() != before && qtChanges != qtBefore; }, &main));
    }

    // Another process offers several types at once (our stand-in program); returns once our clipboard has
    // heard of it.
    QProcess* ownerCopy(const QStringList& arguments) {
        const auto before = clipboard->changeCount();
        const int qtBefore = qtChanges;
        auto owner = std::make_unique<QProcess>();
        owner->start(QStringLiteral(FERLUNE_CLIPBOARD_OWNER), arguments);
        EXPECT_TRUE(owner->waitForStarted());
        EXPECT_TRUE(waitFor([&] { return owner->canReadLine(); }));
        owner->readLine();
        EXPECT_TRUE(waitFor([&] { return clipboard->changeCount() != before && qtChanges != qtBefore; }, &main));
        owners.push_back(std::move(owner));
        return owners.back().get();
    }

    // What the owner says it was asked for and sent, once it has been told to go.
    static std::pair<long, long long> ownerReport(QProcess& owner) {
        owner.closeWriteChannel();
        EXPECT_TRUE(waitFor([&] { return owner.state() == QProcess::NotRunning; }));
        const QStringList words = QString::fromUtf8(owner.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
        if (words.size() != 4) {
            ADD_FAILURE() << "owner said " << words.join(' ').toStdString();
            return {-1, -1};
        }
        return {words[1].toLong(), words[3].trimmed().toLongLong()};
    }

    // What another process reads from the clipboard as `type`.
    QByteArray xclipRead(const QString& type) {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-o"});
        EXPECT_TRUE(waitFor([&] { return xclip.state() == QProcess::NotRunning; }));
        return xclip.readAllStandardOutput();
    }

    static RunningApp xtermApp() {
        return RunningApp{1, "debian-xterm", "XTerm", std::string(FERLUNE_TEST_DATA) + "/desktop/debian-xterm.desktop"};
    }

    // Starts xterm with a shell that takes `bytes` bytes of what is typed or pasted, byte for byte, and gives it
    // the keyboard focus. Returns the file that will hold them; empty when xterm could not be started.
    QString openXterm(QProcess& xterm, int bytes) {
        if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) {
            ADD_FAILURE() << "xterm is not installed";
            return {};
        }
        const QString out = folder.filePath("out");
        const QString window = folder.filePath("window");
        xterm.start(QStringLiteral("xterm"),
                    {"-e", "sh", "-c",
                     QStringLiteral("stty raw -echo; echo $WINDOWID > %1.part; mv %1.part %1; head -c %3 > %2")
                         .arg(window, out)
                         .arg(bytes)});
        if (!xterm.waitForStarted() || !waitFor([&] { return QFile::exists(window); })) {
            ADD_FAILURE() << "xterm did not start";
            return {};
        }
        QFile windowFile(window);
        windowFile.open(QIODevice::ReadOnly);
        if (!user_) {
            user_.emplace();
        }
        const auto terminal = static_cast<Window>(windowFile.readAll().trimmed().toULong());
        // The shell may run before the window manager has put the terminal on screen.
        if (terminal == 0 || !waitFor([&] {
                XWindowAttributes attributes{};
                return XGetWindowAttributes(user_->display(), terminal, &attributes) != 0 &&
                       attributes.map_state == IsViewable;
            })) {
            ADD_FAILURE() << "xterm's window did not show";
            return {};
        }
        user_->focus(terminal);
        return out;
    }

    // What the shell in xterm took, once it has taken all it waits for.
    QByteArray xtermInput(QProcess& xterm, const QString& out) {
        // xterm asks us for the selection: our end answers from this thread's event loop.
        EXPECT_TRUE(waitFor([&] { return xterm.state() == QProcess::NotRunning; }, &main));
        if (xterm.state() != QProcess::NotRunning) {
            xterm.kill();
            xterm.waitForFinished();
        }
        QFile pasted(out);
        return pasted.open(QIODevice::ReadOnly) ? pasted.readAll() : QByteArray();
    }

    // One poll period, and the read it starts on the clipboard queue.
    void tick() {
        main.advance(ClipboardHistory::pollInterval);
        queue.sync([] {});
        main.runPending();
    }

    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const Clip& clip : history->recent.value()) {
            out.push_back(clip.item.isText() ? clip.item.bytes() : "<image>");
        }
        return out;
    }

    // What the tests capture comes from owners that answer; a loaded machine may keep them from it for more than
    // the program's second (a 5 MB text in parts, pinned to one busy core), which would say nothing about what is
    // captured. Only the test of owners that do not answer reads within the program's deadline.
    static constexpr double patientRead = 60;

    QTemporaryDir folder;
    SimFrontApplication front;
    TestMain main;
    SerialQueue queue{"clipboard-test"};
    QObject qtSaw;
    int qtChanges = 0;
    std::unique_ptr<X11Clipboard> clipboard;
    std::unique_ptr<ClipboardHistory> history;
    std::vector<std::unique_ptr<QProcess>> owners;
    // The user's own connection, which focuses windows; made by the first test that needs one.
    std::optional<X11TestSession> user_;
};

TEST_F(X11ClipboardTest, ACopyOfAnotherProcessIsHeardNotPolledFor) {
    EXPECT_EQ(main.pendingCount(), 0u) << "no look is planned while nothing is copied";
    xclipCopy("heard");
    // xclip may tell of more than one owner on its way (its own window, then the process that serves).
    main.runPending();
    EXPECT_EQ(main.pendingCount(), 1u) << "the change notices plan one look";
    tick();
    EXPECT_EQ(texts(), std::vector<std::string>{"heard"});
    EXPECT_EQ(main.pendingCount(), 0u);
}

TEST_F(X11ClipboardTest, CopiesOfAnotherProcessAreCapturedInOrder) {
    xclipCopy("first");
    tick();
    xclipCopy("second \u00E9\n");
    tick();
    EXPECT_EQ(texts(), (std::vector<std::string>{"second \u00E9\n", "first"}));
}

TEST_F(X11ClipboardTest, ACopyMarkedByAPasswordManagerIsNotCaptured) {
    for (const char* hint : {"x-kde-passwordManagerHint=secret", "application/x-kde-passwordManagerHint=secret"}) {
        SCOPED_TRACE(hint);
        ownerCopy({"text/plain=secret", hint});
        tick();
        EXPECT_EQ(texts(), std::vector<std::string>{}) << "changes heard: " << clipboard->changeCount();
    }
    // The same owner without the hint is taken: the hint is what made the difference.
    QProcess* owner = ownerCopy({"text/plain=plain"});
    QElapsedTimer looked;
    looked.start();
    tick();
    const std::vector<std::string> captured = texts();
    if (captured != std::vector<std::string>{"plain"}) {
        // Whether the owner was asked at all, and how long the look took, tell a lost request from a lost answer.
        const long long took = looked.elapsed();
        // Who holds the clipboard now, before the owner is told to go: the owner still, or a window of this
        // process (whose changes the clipboard does not count), or another's.
        if (!user_) {
            user_.emplace();
        }
        const Window holder = XGetSelectionOwner(user_->display(), XInternAtom(user_->display(), "CLIPBOARD", False));
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const xcb_setup_t* setup = x11 != nullptr ? xcb_get_setup(x11->connection()) : nullptr;
        const bool qtHolds = setup != nullptr && (holder & ~static_cast<Window>(setup->resource_id_mask)) ==
                                                     static_cast<Window>(setup->resource_id_base);
        const auto [requests, sent] = ownerReport(*owner);
        ADD_FAILURE() << "captured " << captured.size() << " texts; changes heard: " << clipboard->changeCount()
                      << "; the look took " << took << " ms; the owner was asked " << requests << " times and sent "
                      << sent << " bytes; the clipboard is held by window " << holder
                      << (qtHolds ? " of this process's Qt" : "");
    }
}

// A password manager copies while a read of the copy before is under way: the earlier copy's types, without the
// hint, must not let the secret through, nor is the earlier copy, gone by then, captured in its place.
TEST_F(X11ClipboardTest, ACopyThatReplacesAnotherDuringItsReadIsJudgedByItsOwnTypes) {
    ownerCopy({"text/plain=earlier", "--handover", "text/plain=secret", "x-kde-passwordManagerHint=secret"});
    tick();
    EXPECT_EQ(texts(), std::vector<std::string>{});
    // The takeover is a change of its own, looked at in turn.
    main.runPending();
    EXPECT_EQ(main.pendingCount(), 1u);
    tick();
    EXPECT_EQ(texts(), std::vector<std::string>{}) << "changes heard: " << clipboard->changeCount();
}

TEST_F(X11ClipboardTest, AClipPutBackIsReadByAnotherProcessByteForByteAndNotCapturedAgain) {
    const QByteArray png = pngBytes(7, 5);
    xclipCopy(png, QStringLiteral("image/png"));
    tick();
    xclipCopy("line one\nline two \u2713");
    tick();
    ASSERT_EQ(texts(), (std::vector<std::string>{"line one\nline two \u2713", "<image>"}));
    EXPECT_EQ(history->recent.value()[1].item.bytes(), png.toStdString());

    history->put(history->recent.value()[1]);
    EXPECT_EQ(xclipRead(QStringLiteral("image/png")), png);
    tick();
    history->put(history->recent.value()[1]);
    EXPECT_EQ(xclipRead(QStringLiteral("UTF8_STRING")), QByteArray("line one\nline two \u2713"));
    tick();
    EXPECT_EQ(texts(), (std::vector<std::string>{"line one\nline two \u2713", "<image>"}));
}

TEST_F(X11ClipboardTest, AnImageOfferedInAnotherFormatIsCapturedAsPng) {
    QImage image(9, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));
    xclipCopy(bmp, QStringLiteral("image/bmp"));
    tick();
    ASSERT_EQ(history->recent.value().size(), 1u);
    const std::string& bytes = history->recent.value()[0].item.bytes();
    EXPECT_TRUE(bytes.starts_with("\x89PNG"));
    const QImage captured = QImage::fromData(QByteArray::fromStdString(bytes), "PNG");
    EXPECT_EQ(captured.size(), QSize(9, 4));
}

TEST_F(X11ClipboardTest, OwnersThatStallOrOfferTooMuchNeverHoldUpTheMainQueueNorAreReadPastTheLimit) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<std::string> captured;
        // The most requests the owner may see for one change, and the most bytes it may have sent.
        long maxRequests;
        long long maxSent;
        // Until the deadline: long enough for the main queue to be seen running meanwhile.
        bool keepsTheReadWaiting = false;
    };
    const long long limit = static_cast<long long>(ClipboardHistory::maxTextBytes);
    const long long part = 256 * 1024;
    const Case cases[] = {
        {"never answers: asked once, not again for the same change",
         {"--hang", "text/plain=x"},
         std::nullopt,
         1,
         0,
         true},
        {"stalls a transfer in parts", {"--stall", "--size", "3000000"}, std::nullopt, 2, part, true},
        {"offers 500 types", {"--types", "500", "UTF8_STRING=five hundred"}, "five hundred", 2, 100},
        {"announces 200 MB: nothing is fetched", {"--size", "200000000"}, std::nullopt, 2, 0},
        {"sends 200 MB announced as one byte: reading stops at the limit",
         {"--lowball", "--size", "200000000"},
         std::nullopt,
         2,
         limit + part},
    };
    MainQueue mainQueue;
    X11Clipboard hasty(queue, main);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess* owner = ownerCopy(c.arguments);
        ASSERT_NE(owner, nullptr);
        std::optional<std::optional<ClipItem>> result;
        bool postedTaskRanFirst = false;
        int ticks = 0;
        DelayedTask next;
        std::function<void()> tick = [&] {
            ++ticks;
            if (!result) {
                next = mainQueue.after(0.02, tick);
            }
        };
        hasty.read([&](ClipboardOffer& offer) {
            auto item = ClipboardHistory::capture(offer);
            mainQueue.async([&, item] { result = item; });
        });
        mainQueue.async([&] { postedTaskRanFirst = !result; });
        mainQueue.async(tick);
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        next.cancel();
        if (c.keepsTheReadWaiting) {
            EXPECT_TRUE(postedTaskRanFirst) << "the main queue ran while the owner was being read";
            EXPECT_GT(ticks, 1);
        }
        if (c.captured) {
            ASSERT_TRUE(result->has_value());
            EXPECT_EQ((*result)->bytes(), *c.captured);
        } else {
            EXPECT_FALSE(result->has_value());
        }
        const auto [requests, sent] = ownerReport(*owner);
        EXPECT_LE(requests, c.maxRequests);
        EXPECT_LE(sent, c.maxSent);
    }
}

TEST_F(X11ClipboardTest, ALargeTextUnderTheLimitArrivesWhole) {
    ownerCopy({"--size", "5000000"});
    tick();
    ASSERT_EQ(history->recent.value().size(), 1u);
    EXPECT_EQ(history->recent.value()[0].item.bytes(), std::string(5'000'000, 'a'));
}

TEST_F(X11ClipboardTest, AClipPastesIntoADefaultXtermWithTheKeysChosenForIt) {
    const auto keys = ClipSlide::pasteKeys(xtermApp());
    ASSERT_TRUE(keys.viaPrimary);
    QProcess xterm;
    const QString out = openXterm(xterm, 14);
    ASSERT_FALSE(out.isEmpty());

    const Clip clip{Uuid::random(), ClipItem::text("from the wheel"), std::nullopt, 0};
    history->put(clip);
    history->offerAsPrimary(clip);
    auto x = XConnection::open();
    ASSERT_TRUE(x);
    EventMarker marker(SystemClock::shared());
    X11KeyboardOutput keyboard(*x, marker);
    ASSERT_TRUE(keyboard.postKey(keys.key, keys.flags, true));
    ASSERT_TRUE(keyboard.postKey(keys.key, keys.flags, false));
    EXPECT_EQ(xtermInput(xterm, out), QByteArray("from the wheel"));
}

TEST_F(X11ClipboardTest, APictureLiftedOverXtermPastesNothingNotEvenAStalePrimarySelection) {
    front.app = xtermApp();
    QProcess xterm;
    const QString out = openXterm(xterm, 8);
    ASSERT_FALSE(out.isEmpty());
    // Text some program left selected long ago: pasted, it would run.
    QProcess primary;
    primary.start(QStringLiteral("xclip"), {"-selection", "primary", "-i"});
    ASSERT_TRUE(primary.waitForStarted());
    primary.write("echo stale\n");
    primary.closeWriteChannel();
    ASSERT_TRUE(waitFor([&] { return primary.state() == QProcess::NotRunning; }));
    xclipCopy(pngBytes(8, 8), QStringLiteral("image/png"));
    tick();
    xclipCopy("the clip");
    tick();
    ASSERT_EQ(texts(), (std::vector<std::string>{"the clip", "<image>"}));

    SimClipWheelView view;
    ClipWheelHUD wheel(view, main);
    SimHudView hudView;
    HUD hud(hudView, main);
    auto x = XConnection::open();
    ASSERT_TRUE(x);
    EventMarker marker(SystemClock::shared());
    X11KeyboardOutput keyboard(*x, marker);
    SimMediaKeys media;
    KeyPoster keys(keyboard, media);
    ClipSlide slide({.history = *history, .wheel = wheel, .hud = hud, .keys = keys, .front = front, .main = main});
    slide.step(false);
    ASSERT_FALSE(view.model.clips.at(view.model.selected).item.isText());
    slide.finish();
    main.advance(1);
    EXPECT_EQ(hudView.text, ClipSlide::cannotPastePicture);
    EXPECT_EQ(xclipRead(QStringLiteral("image/png")), pngBytes(8, 8)) << "the picture is on the clipboard";

    // The text clip lifted next is all the terminal ever receives. The picture put back went to the front.
    slide.step(false);
    ASSERT_TRUE(view.model.clips.at(view.model.selected).item.isText());
    slide.finish();
    main.advance(ClipSlide::pasteDelay);
    EXPECT_EQ(xtermInput(xterm, out), QByteArray("the clip"));
}

TEST_F(X11ClipboardTest, LongTextsInSeveralScriptsArriveWholeAndGoBackByteForByte) {
    for (const std::size_t size : {std::size_t{100'000}, std::size_t{5'000'000}}) {
        SCOPED_TRACE(size);
        std::string text;
        const std::string words[] = {"слово ", "λόγος ", "शब्द ", "字 ", "word\r\n"};
        for (std::size_t i = 0; text.size() < size; ++i) {
            text += words[i % 5];
        }
        xclipCopy(QByteArray::fromStdString(text));
        tick();
        ASSERT_FALSE(history->recent.value().empty());
        EXPECT_TRUE(history->recent.value()[0].item.bytes() == text);
        xclipCopy("between");
        tick();
        history->put(history->recent.value()[1]);
        EXPECT_TRUE(xclipRead(QStringLiteral("UTF8_STRING")).toStdString() == text);
    }
}

TEST_F(X11ClipboardTest, BytesThatAreNotUtf8KeepOneFormThroughCapturePasteFavouriteAndRestart) {
    const QByteArray raw("caf\xE9 \xFF\xFE\x80 end");
    xclipCopy(raw);
    tick();
    ASSERT_EQ(history->recent.value().size(), 1u);
    const Clip captured = history->recent.value()[0];
    EXPECT_EQ(captured.item.bytes(), raw.toStdString());

    xclipCopy("between");
    tick();
    history->put(captured);
    EXPECT_EQ(xclipRead(QStringLiteral("UTF8_STRING")), raw) << "pasted as the owner gave it";

    history->togglePin(captured);
    main.runPending();
    const auto file = std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json";
    ASSERT_EQ(PinnedClipsFile::load(file).clips.size(), 1u);
    EXPECT_EQ(PinnedClipsFile::load(file).clips[0].item.bytes(), raw.toStdString());

    // A restart, and the same copy again: one clip, the favourite.
    history.reset();
    history = std::make_unique<ClipboardHistory>(
        ClipboardHistory::Backends{.clipboard = *clipboard, .front = front, .main = main, .pinnedFile = file});
    main.runPending();
    history->setEnabled(true);
    xclipCopy(raw);
    tick();
    ASSERT_EQ(history->recent.value().size(), 1u);
    EXPECT_TRUE(history->isPinned(history->recent.value()[0]));
    EXPECT_EQ(history->wheel().size(), 1u);
}

TEST_F(X11ClipboardTest, ACopyIsCapturedWhileFavouritesAreBeingSaved) {
    SerialQueue favourites{"favourites-test"};
    const auto file = std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json";
    history.reset();
    history = std::make_unique<ClipboardHistory>(ClipboardHistory::Backends{
        .clipboard = *clipboard, .front = front, .main = main, .pinnedFile = file, .files = &favourites});
    favourites.sync([] {});
    main.runPending();
    history->setEnabled(true);
    // The favourites queue held, as by a save of thirty large pictures.
    std::promise<void> release;
    favourites.async([held = release.get_future().share()] { held.wait(); });
    for (int i = 0; i < 6; ++i) {
        history->togglePin(Clip{Uuid::random(), ClipItem::image(pngBytes(60 + i, 40).toStdString()), std::nullopt, 0});
    }
    xclipCopy("copied meanwhile");
    tick();
    EXPECT_EQ(texts(), std::vector<std::string>{"copied meanwhile"});
    release.set_value();
    favourites.sync([] {});
    main.runPending();
    EXPECT_EQ(PinnedClipsFile::load(file).clips.size(), 6u);
    history.reset();
}

} // namespace
} // namespace ferlune
