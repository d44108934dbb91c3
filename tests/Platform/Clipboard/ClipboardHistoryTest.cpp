#include "Platform/Clipboard/ClipboardHistory.h"
#include "GestureCore/SettingsIO.h"
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/Clipboard/PinnedClipsFile.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ferlune {
namespace {

constexpr const char* png = Clipboard::pngType;

class ClipboardHistoryTest : public ::testing::Test {
public:
    ClipboardHistoryTest() { front.app = RunningApp{42, "org.example.Editor", "Editor", "/apps/editor.desktop"}; }

    std::unique_ptr<ClipboardHistory> makeHistory() {
        return std::make_unique<ClipboardHistory>(ClipboardHistory::Backends{
            .clipboard = clipboard, .front = front, .main = main, .pinnedFile = pinnedFile(), .wallClock = [this] {
                return wallTime;
            }});
    }
    ClipboardHistory& history() {
        if (!history_) {
            history_ = makeHistory();
            // The favourites file is read.
            main.runPending();
        }
        return *history_;
    }
    std::filesystem::path pinnedFile() const {
        return std::filesystem::path(folder.path().toStdString()) / "pinned-clips.json";
    }
    // One poll period.
    void tick() { main.advance(ClipboardHistory::pollInterval); }
    // A copy of `text` as the history sees it: one poll period after it.
    void copy(const std::string& text) {
        clipboard.copyText(text);
        tick();
    }
    // What `recent` holds: texts as they are, images as "<image N bytes>".
    static std::vector<std::string> describe(const std::vector<Clip>& clips) {
        std::vector<std::string> out;
        for (const Clip& clip : clips) {
            out.push_back(clip.item.isText() ? clip.item.bytes()
                                             : "<image " + std::to_string(clip.item.bytes().size()) + " bytes>");
        }
        return out;
    }
    std::vector<std::string> recent() { return describe(history().recent.value()); }

    SimClipboard clipboard;
    SimFrontApplication front;
    ManualScheduler main;
    QTemporaryDir folder;
    double wallTime = 1'700'000'000;
    std::unique_ptr<ClipboardHistory> history_;
};

TEST_F(ClipboardHistoryTest, CapturesCopiesByTheRules) {
    using Script = std::function<void(ClipboardHistoryTest&)>;
    struct Case {
        const char* name;
        Script script;
        std::vector<std::string> expected;
    };
    const std::string bigImage(ClipboardHistory::maxImageBytes, 'x');
    const std::string largestImage(ClipboardHistory::maxImageBytes - 1, 'x');
    const Case cases[] = {
        {"what is copied before switching on is never taken",
         [](auto& t) {
             t.clipboard.copyText("before");
             t.history().setEnabled(true);
             t.tick();
         },
         {}},
        {"two copies within one period give one clip, of the later",
         [](auto& t) {
             t.history().setEnabled(true);
             t.clipboard.copyText("first");
             t.clipboard.copyText("second");
             t.tick();
         },
         {"second"}},
        {"copying the same text again leaves one clip, in front",
         [](auto& t) {
             t.history().setEnabled(true);
             for (const char* text : {"a", "b", "a"}) {
                 t.copy(text);
             }
         },
         {"a", "b"}},
        {"canonically equivalent texts are one clip",
         [](auto& t) {
             t.history().setEnabled(true);
             t.copy("caf\u00E9");
             t.copy("cafe\u0301");
         },
         {"cafe\u0301"}},
        {"bytes that are not UTF-8 are kept as they are, and put back as they are",
         [](auto& t) {
             t.history().setEnabled(true);
             t.copy("caf\xE9 \xFF\xFE");
             t.copy("other");
             t.history().put(t.history().recent.value()[1]);
             EXPECT_EQ(t.clipboard.contents.at(SimClipboard::textType), "caf\xE9 \xFF\xFE");
         },
         {"caf\xE9 \xFF\xFE", "other"}},
        {"text keeps its spaces",
         [](auto& t) {
             t.history().setEnabled(true);
             t.copy("  word \n");
         },
         {"  word \n"}},
        {"blank text alone is ignored",
         [](auto& t) {
             t.history().setEnabled(true);
             t.copy(" \n\t\u00A0");
         },
         {}},
        {"blank text beside an image gives the image",
         [](auto& t) {
             t.history().setEnabled(true);
             t.clipboard.copy({{SimClipboard::textType, "  \n"}, {png, "PNGDATA"}});
             t.tick();
         },
         {"<image 7 bytes>"}},
        {"text wins over an image",
         [](auto& t) {
             t.history().setEnabled(true);
             t.clipboard.copy({{SimClipboard::textType, "caption"}, {png, "PNGDATA"}});
             t.tick();
         },
         {"caption"}},
        {"an image at the size limit is ignored, one byte less is taken",
         [&](auto& t) {
             t.history().setEnabled(true);
             t.clipboard.copy({{png, bigImage}});
             t.tick();
             t.clipboard.copy({{png, largestImage}});
             t.tick();
         },
         {"<image 19999999 bytes>"}},
        {"the 21st copy drops the oldest",
         [](auto& t) {
             t.history().setEnabled(true);
             for (int i = 0; i < 21; ++i) {
                 t.copy(std::to_string(i));
             }
         },
         {"20", "19", "18", "17", "16", "15", "14", "13", "12", "11",
          "10", "9",  "8",  "7",  "6",  "5",  "4",  "3",  "2",  "1"}},
        {"our own write is not a copy, the next copy of another application is",
         [](auto& t) {
             t.history().setEnabled(true);
             t.copy("a");
             t.copy("b");
             t.history().put(t.history().recent.value()[1]);
             t.tick();
             EXPECT_EQ(t.clipboard.contents.at(SimClipboard::textType), "a");
             t.copy("c");
         },
         {"c", "a", "b"}},
        {"switching off forgets the recent clips",
         [](auto& t) {
             t.history().setEnabled(true);
             t.copy("a");
             t.history().setEnabled(false);
             t.copy("b");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history_.reset();
        clipboard = SimClipboard();
        c.script(*this);
        EXPECT_EQ(recent(), c.expected);
    }
}

TEST_F(ClipboardHistoryTest, SkipTypesMakeACopyBeIgnoredWhole) {
    history().setEnabled(true);
    for (std::string_view type : ClipboardHistory::skip) {
        SCOPED_TRACE(type);
        clipboard.copy({{SimClipboard::textType, "secret"}, {std::string(type), "1"}});
        tick();
        EXPECT_TRUE(history().recent.value().empty());
    }
}

// A text of about `bytes` bytes in Cyrillic, Greek and Devanagari, different for each `seed`.
std::string longText(int seed, std::size_t bytes) {
    const std::string words[] = {"слово ", "λόγος ", "शब्द "};
    std::string text = "#" + std::to_string(seed) + " ";
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += words[i % 3];
    }
    return text;
}

TEST_F(ClipboardHistoryTest, LongTextsAreComparedWholeOnlyWhenTheirKeysMatch) {
    constexpr std::size_t size = 100'000;
    std::vector<Clip> favourites;
    for (int i = 0; i < 10; ++i) {
        favourites.push_back(Clip{Uuid::random(), ClipItem::text(longText(i, size)), std::nullopt, wallTime});
    }
    ASSERT_TRUE(PinnedClipsFile::save(favourites, pinnedFile()));
    history().setEnabled(true);
    // Copies of five favourites, read anew from the clipboard, and fifteen other texts.
    const std::uint64_t beforeCaptures = ClipItem::contentComparisons();
    for (int i = 0; i < 20; ++i) {
        copy(longText(i < 5 ? i : 100 + i, size));
    }
    ASSERT_EQ(history().recent.value().size(), 20u);
    EXPECT_EQ(ClipItem::contentComparisons() - beforeCaptures, 5u) << "each copy of a favourite, where it was read";

    struct Case {
        const char* name;
        std::function<void(ClipboardHistoryTest&)> act;
        std::uint64_t compared;
    };
    const Case cases[] = {
        {"the wheel: no text compared, the copies of favourites share their bytes",
         [](auto& t) {
             EXPECT_EQ(t.history().wheel().size(), 25u);
             EXPECT_EQ(&t.history().recent.value()[19].item.bytes(), &t.history().pinned.value()[0].item.bytes());
         },
         0},
        {"the favourites asked about each recent clip, as the page does",
         [](auto& t) {
             int pinned = 0;
             for (const Clip& clip : t.history().recent.value()) {
                 pinned += t.history().isPinned(clip) ? 1 : 0;
             }
             EXPECT_EQ(pinned, 5);
         },
         0},
        {"a new copy: no text compared", [](auto& t) { t.copy(longText(999, size)); }, 0},
        {"putting a recent clip back: no text compared",
         [](auto& t) { t.history().put(t.history().recent.value()[1]); }, 0},
        {"a recopy in another canonical form is compared once and stays one clip",
         [](auto& t) {
             const std::string composed = longText(998, size) + "caf\u00E9";
             t.copy(composed);
             t.copy(longText(998, size) + "cafe\u0301");
             EXPECT_EQ(t.history().recent.value().size(), 20u);
             const auto& recent = t.history().recent.value();
             EXPECT_TRUE(recent[0].item.bytes().ends_with("cafe\u0301"));
             EXPECT_EQ(std::count_if(recent.begin(), recent.end(),
                                     [](const Clip& clip) { return clip.item.bytes().starts_with("#998 "); }),
                       1);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = ClipItem::contentComparisons();
        c.act(*this);
        EXPECT_EQ(ClipItem::contentComparisons() - before, c.compared);
    }
}

TEST_F(ClipboardHistoryTest, LooksOnlyAfterTheClipboardTellsOfAChange) {
    history().setEnabled(true);
    main.advance(60);
    EXPECT_EQ(main.timersFired(), 0u) << "nothing copied, nothing to look at";

    clipboard.copyText("a");
    main.advance(ClipboardHistory::pollInterval - 0.01);
    EXPECT_TRUE(recent().empty()) << "a copy waits at most one period";
    main.advance(0.01);
    EXPECT_EQ(recent(), std::vector<std::string>{"a"});
    main.advance(60);
    EXPECT_EQ(main.timersFired(), 1u);

    history().setEnabled(false);
    clipboard.copyText("b");
    main.advance(60);
    EXPECT_EQ(main.timersFired(), 1u) << "switched off, it does not listen";
    history().setEnabled(true);
    copy("c");
    EXPECT_EQ(recent(), std::vector<std::string>{"c"});
}

TEST_F(ClipboardHistoryTest, PollsEveryPeriodWhenTheClipboardCannotTell) {
    clipboard.announcesChanges = false;
    history().setEnabled(true);
    main.advance(0.2);
    clipboard.copyText("a");
    main.advance(ClipboardHistory::pollInterval - 0.2);
    EXPECT_EQ(recent(), std::vector<std::string>{"a"}) << "taken by the poll that came first";
    EXPECT_EQ(main.timersFired(), 1u);
}

TEST_F(ClipboardHistoryTest, AnUnchangedClipboardIsNotRead) {
    history().setEnabled(true);
    copy("a");
    const int reads = clipboard.reads;
    main.advance(10 * ClipboardHistory::pollInterval);
    EXPECT_EQ(clipboard.reads, reads);
}

TEST_F(ClipboardHistoryTest, ACaptureNotesItsSourceAndDateAndARecopyIsANewClip) {
    history().setEnabled(true);
    copy("a");
    const Clip first = history().recent.value().at(0);
    EXPECT_EQ(first.source, "/apps/editor.desktop");
    EXPECT_EQ(first.date, wallTime);

    front.app.reset();
    wallTime += 60;
    copy("a");
    ASSERT_EQ(history().recent.value().size(), 1u);
    const Clip again = history().recent.value().at(0);
    EXPECT_NE(again.id, first.id);
    EXPECT_EQ(again.date, wallTime);
    EXPECT_EQ(again.source, std::nullopt);
}

TEST_F(ClipboardHistoryTest, FavouritesLeadTheWheelAndHideTheirRecentTwins) {
    history().setEnabled(true);
    for (const char* text : {"a", "b", "c"}) {
        copy(text);
    }
    // recent: c b a
    const Clip b = history().recent.value()[1];
    history().togglePin(b);
    EXPECT_TRUE(history().isPinned(b));
    EXPECT_EQ(describe(history().wheel()), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_NE(history().pinned.value()[0].id, b.id);

    // Putting a favourite back leaves the recent clips as they are; a recent clip moves to the front.
    history().put(history().pinned.value()[0]);
    EXPECT_EQ(recent(), (std::vector<std::string>{"c", "b", "a"}));
    history().put(history().recent.value()[2]);
    EXPECT_EQ(recent(), (std::vector<std::string>{"a", "c", "b"}));

    history().togglePin(b);
    EXPECT_FALSE(history().isPinned(b));
    EXPECT_EQ(describe(history().wheel()), (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(ClipboardHistoryTest, AFullFavouritesListTakesNoMoreButIsStillSaved) {
    for (int i = 0; i < 30; ++i) {
        history().togglePin(Clip{Uuid::random(), ClipItem::text(std::to_string(i)), std::nullopt, wallTime});
    }
    ASSERT_EQ(history().pinned.value().size(), ClipboardHistory::maxPinned);
    main.runPending();
    std::filesystem::remove(pinnedFile());
    history().togglePin(Clip{Uuid::random(), ClipItem::text("one more"), std::nullopt, wallTime});
    EXPECT_EQ(history().pinned.value().size(), ClipboardHistory::maxPinned);
    main.runPending();
    auto reloaded = PinnedClipsFile::load(pinnedFile());
    EXPECT_EQ(reloaded.clips, history().pinned.value());
}

TEST_F(ClipboardHistoryTest, FavouritesSurviveARestartInAPrivateFile) {
    history().togglePin(Clip{Uuid::random(), ClipItem::text("kept"), "/apps/mail.desktop", wallTime});
    history().togglePin(Clip{Uuid::random(), ClipItem::image("\x89PNG\r\n"), std::nullopt, wallTime + 0.5});
    const auto saved = history().pinned.value();
    main.runPending();
    struct stat info {};
    ASSERT_EQ(::stat(pinnedFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    history_.reset();
    EXPECT_EQ(history().pinned.value(), saved);
}

TEST_F(ClipboardHistoryTest, SwitchingOffKeepsFavouritesAndClearingFavouritesKeepsRecent) {
    history().setEnabled(true);
    copy("a");
    history().togglePin(history().recent.value()[0]);
    history().setEnabled(false);
    main.runPending();
    EXPECT_EQ(history().pinned.value().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(pinnedFile()));

    history().setEnabled(true);
    copy("b");
    history().clearPinned();
    main.runPending();
    EXPECT_TRUE(history().pinned.value().empty());
    EXPECT_FALSE(std::filesystem::exists(pinnedFile()));
    EXPECT_EQ(recent(), std::vector<std::string>{"b"});
}

TEST_F(ClipboardHistoryTest, ADamagedFileIsCopiedAsideBeforeTheNextPinWritesOverIt) {
    const std::string damaged = R"([{"id":"6B1D0E1C-8E4A-4C59-9A3E-2E0C9B4D7F10","item":{"text":{"_0":"no date"}}}])";
    { std::ofstream(pinnedFile()) << damaged; }
    history().togglePin(Clip{Uuid::random(), ClipItem::text("new"), std::nullopt, wallTime});
    main.runPending();
    const auto copy = SettingsIO::copyAsidePath(pinnedFile(), static_cast<std::time_t>(wallTime));
    ASSERT_TRUE(std::filesystem::exists(copy));
    ASSERT_TRUE(history().pinnedProblem.value());
    EXPECT_EQ(history().pinnedProblem.value()->kind, ClipboardHistory::PinnedProblem::Kind::setAside);
    EXPECT_EQ(history().pinnedProblem.value()->copiedTo, copy);
    EXPECT_EQ(PinnedClipsFile::load(copy).status, PinnedClipsFile::Status::damaged);
    EXPECT_EQ(history().pinned.value().size(), 1u);
    EXPECT_EQ(PinnedClipsFile::load(pinnedFile()).clips.size(), 1u);
}

TEST_F(ClipboardHistoryTest, AFileThatCannotBeReadIsAProblemNeverWrittenOverUntilEveryFavouriteIsDeleted) {
    using Kind = ClipboardHistory::PinnedProblem::Kind;
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        const char* name;
        std::function<void(ClipboardHistoryTest&)> make;
        std::function<bool(ClipboardHistoryTest&)> untouched;
    };
    const std::string damaged = "[{\"broken\": true}]";
    const Case cases[] = {
        {"a FIFO", [](auto& t) { ASSERT_EQ(::mkfifo(t.pinnedFile().c_str(), 0600), 0); },
         [](auto& t) { return std::filesystem::is_fifo(t.pinnedFile()); }},
        {"an empty folder", [](auto& t) { std::filesystem::create_directory(t.pinnedFile()); },
         [](auto& t) { return std::filesystem::is_directory(t.pinnedFile()); }},
        {"a damaged file whose copy aside is taken already",
         [&](auto& t) {
             std::ofstream(t.pinnedFile()) << damaged;
             std::ofstream(SettingsIO::copyAsidePath(t.pinnedFile(), static_cast<std::time_t>(t.wallTime)))
                 << "earlier";
         },
         [&](auto& t) { return read(t.pinnedFile()) == damaged; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history_.reset();
        std::filesystem::remove_all(pinnedFile());
        c.make(*this);
        ASSERT_TRUE(history().pinnedProblem.value());
        EXPECT_EQ(history().pinnedProblem.value()->kind, Kind::unreadable);
        EXPECT_EQ(history().pinnedProblem.value()->file, pinnedFile());

        history().togglePin(Clip{Uuid::random(), ClipItem::text("new"), std::nullopt, wallTime});
        main.runPending();
        EXPECT_TRUE(c.untouched(*this));
        EXPECT_TRUE(history().pinnedProblem.value()) << "the problem stands while the favourite is not saved";

        history().clearPinned();
        main.runPending();
        EXPECT_FALSE(std::filesystem::exists(pinnedFile()));
        EXPECT_FALSE(history().pinnedProblem.value());
        history().togglePin(Clip{Uuid::random(), ClipItem::text("kept now"), std::nullopt, wallTime});
        main.runPending();
        EXPECT_EQ(PinnedClipsFile::load(pinnedFile()).clips.size(), 1u);
    }
    EXPECT_EQ(read(SettingsIO::copyAsidePath(pinnedFile(), static_cast<std::time_t>(wallTime))), "earlier");
}

TEST_F(ClipboardHistoryTest, AFavouritePictureLeftInItsFileIsPastedWholeAndOneThatCannotBeReadIsAProblem) {
    std::string picture(PinnedClipsFile::storedPictureBytes, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<char>(i % 251);
    }
    const std::vector<Clip> stored = {{Uuid::random(), ClipItem::image(picture), std::nullopt, wallTime}};
    ASSERT_TRUE(PinnedClipsFile::save(stored, pinnedFile()));
    ASSERT_EQ(history().pinned.value().size(), 1u);
    const Clip favourite = history().pinned.value()[0];
    ASSERT_FALSE(favourite.item.isLoaded());

    bool done = false;
    history().put(favourite, [&] { done = true; });
    EXPECT_FALSE(done) << "the picture is read back on the favourites' queue first";
    main.runPending();
    EXPECT_TRUE(done);
    EXPECT_EQ(clipboard.contents[png], picture);
    EXPECT_FALSE(history().pinnedProblem.value());

    // The file changed in place under a favourite whose picture was not read back yet.
    history_.reset();
    ASSERT_EQ(history().pinned.value().size(), 1u);
    {
        std::fstream out(pinnedFile(), std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(200);
        out << "AAAA";
    }
    std::ifstream in(pinnedFile(), std::ios::binary);
    const std::string changed(std::istreambuf_iterator<char>(in), {});
    history().put(history().pinned.value()[0]);
    main.runPending();
    const auto& problem = history().pinnedProblem.value();
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, ClipboardHistory::PinnedProblem::Kind::unreadable);
    EXPECT_NE(problem->reason.find("picture"), std::string::npos) << problem->reason;
    EXPECT_EQ(history().pinned.value().size(), 1u) << "the favourite stays";

    history().togglePin(Clip{Uuid::random(), ClipItem::text("new"), std::nullopt, wallTime});
    main.runPending();
    std::ifstream after(pinnedFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), changed) << "nothing is saved over the file";
}

TEST_F(ClipboardHistoryTest, FavouritesLoadAndSaveOnTheirOwnQueueAndEditsMadeBeforeTheLoadWaitForIt) {
    const Clip kept{Uuid::random(), ClipItem::text("kept"), std::nullopt, wallTime};
    ASSERT_TRUE(PinnedClipsFile::save({kept}, pinnedFile()));
    ManualScheduler files;
    ClipboardHistory history(ClipboardHistory::Backends{.clipboard = clipboard,
                                                        .front = front,
                                                        .main = main,
                                                        .pinnedFile = pinnedFile(),
                                                        .wallClock = [this] { return wallTime; },
                                                        .files = &files});
    main.runPending();
    EXPECT_FALSE(history.isPinnedLoaded());
    history.togglePin(Clip{Uuid::random(), ClipItem::text("starred early"), std::nullopt, wallTime});
    EXPECT_TRUE(history.pinned.value().empty());

    files.runPending();
    main.runPending();
    EXPECT_TRUE(history.isPinnedLoaded());
    EXPECT_EQ(describe(history.pinned.value()), (std::vector<std::string>{"kept", "starred early"}));
    EXPECT_EQ(PinnedClipsFile::load(pinnedFile()).clips.size(), 1u) << "saved on the files queue, not yet run";

    history.togglePin(kept);
    history.togglePin(kept);
    files.runPending();
    EXPECT_EQ(describe(PinnedClipsFile::load(pinnedFile()).clips), (std::vector<std::string>{"starred early", "kept"}))
        << "saves land in the order they were made";
}

TEST_F(ClipboardHistoryTest, QuickTogglesWriteTheFileOnceWithTheNewestFavourites) {
    ManualScheduler files;
    ClipboardHistory history(ClipboardHistory::Backends{.clipboard = clipboard,
                                                        .front = front,
                                                        .main = main,
                                                        .pinnedFile = pinnedFile(),
                                                        .wallClock = [this] { return wallTime; },
                                                        .files = &files});
    files.runPending();
    main.runPending();
    const Clip a{Uuid::random(), ClipItem::text("a"), std::nullopt, wallTime};
    const Clip b{Uuid::random(), ClipItem::text("b"), std::nullopt, wallTime};
    for (const Clip* clip : {&a, &b, &a, &b, &a, &b}) {
        history.togglePin(*clip);
    }
    history.togglePin(a);

    // Every finished write renames a temporary file over the favourites file.
    const int watch = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.path().toLocal8Bit().constData(), IN_MOVED_TO), 0);
    files.runPending();
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    ::close(watch);
    ASSERT_GT(got, 0);
    const auto* event = reinterpret_cast<const inotify_event*>(events);
    EXPECT_EQ(static_cast<std::size_t>(got), sizeof(inotify_event) + event->len) << "one write, not seven";
    EXPECT_EQ(describe(PinnedClipsFile::load(pinnedFile()).clips), std::vector<std::string>{"b"});
}

TEST_F(ClipboardHistoryTest, GoingGivesUpAReadOfTheFavouritesFileAndKeepsTheLastSave) {
    std::vector<Clip> many;
    for (int i = 0; i < 20; ++i) {
        many.push_back(Clip{Uuid::random(), ClipItem::text(longText(i, 10'000)), std::nullopt, wallTime});
    }
    ASSERT_TRUE(PinnedClipsFile::save(many, pinnedFile()));
    ManualScheduler files;
    auto history = std::make_unique<ClipboardHistory>(ClipboardHistory::Backends{
        .clipboard = clipboard, .front = front, .main = main, .pinnedFile = pinnedFile(), .files = &files});
    history.reset();
    files.runPending();
    main.runPending();
    EXPECT_EQ(PinnedClipsFile::load(pinnedFile()).clips.size(), 20u) << "a read given up writes nothing";

    std::atomic<bool> stop = true;
    std::string problem;
    const std::string bytes = PinnedClipsFile::encode(many);
    EXPECT_FALSE(PinnedClipsFile::decode(bytes, &problem, &stop));
    EXPECT_EQ(problem, "reading was given up");
    EXPECT_EQ(PinnedClipsFile::load(pinnedFile(), {}, &stop).status, PinnedClipsFile::Status::stopped);
}

TEST_F(ClipboardHistoryTest, TextAtTheSizeLimitIsNotTaken) {
    history().setEnabled(true);
    copy(std::string(ClipboardHistory::maxTextBytes, 'x'));
    EXPECT_TRUE(recent().empty());
    copy(std::string(ClipboardHistory::maxTextBytes - 1, 'x'));
    EXPECT_EQ(history().recent.value().size(), 1u);
}

} // namespace
} // namespace ferlune
