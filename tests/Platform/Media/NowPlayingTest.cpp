#include "Platform/Media/NowPlaying.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Media/Sim/SimNowPlayingSource.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ferlune {
namespace {

using Info = NowPlaying::Info;
const std::string spotify = "org.mpris.MediaPlayer2.spotify";
const std::string rhythmbox = "org.mpris.MediaPlayer2.rhythmbox";

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ferlune-nowplaying.XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

MprisItem item(std::string title, std::string status, std::vector<std::string> artists = {},
               std::optional<std::string> artUrl = std::nullopt) {
    return {std::move(title), std::move(artists), std::move(status), std::move(artUrl)};
}

TEST(NowPlayingTest, ItemBecomesInfoOnlyWithATitle) {
    struct Case {
        std::optional<MprisItem> item;
        std::optional<Info> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {MprisItem{}, std::nullopt},
        {item("", "Playing"), std::nullopt},
        {item("Song", "Playing", {"A"}), Info{"Song", "A", true, std::nullopt}},
        {item("Song", "Paused", {"A", "B"}), Info{"Song", "A, B", false, std::nullopt}},
        {item("Song", "Stopped"), Info{"Song", "", false, std::nullopt}},
        // A player that gives no status counts as playing, like one that gives no rate.
        {MprisItem{"Song", {}, std::nullopt, std::nullopt}, Info{"Song", "", true, std::nullopt}},
        {item("Song", "Playing", {"", "B"}), Info{"Song", "B", true, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NowPlaying::infoFrom(c.item, true), c.expected);
    }
}

TEST(NowPlayingTest, ArtworkOnlyFromLocalFileUrlsAndOnlyWhenAsked) {
    TempDir dir;
    const auto art = dir.write("cover art.png", "PNGDATA");
    const std::string url = "file://" + (dir.path() / "cover%20art.png").string();
    EXPECT_EQ(NowPlaying::infoFrom(item("Song", "Playing", {}, url), true)->artwork, bytesOf("PNGDATA"));
    EXPECT_EQ(NowPlaying::infoFrom(item("Song", "Playing", {}, url), false)->artwork, std::nullopt);

    const std::string refused[] = {
        "http://example.invalid/cover.png",
        "https://example.invalid/cover.png",
        "file://otherhost" + art.string(),
        art.string(),                    // a bare path is not a URL
        "file://" + dir.path().string(), // a folder
        "file://" + (dir.path() / "missing.png").string(),
        "file:///dev/zero", // not a regular file: would never end
        "not a url at all",
        "file:cover%20art.png", // relative
    };
    for (const auto& bad : refused) {
        EXPECT_EQ(NowPlaying::readArtwork(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(NowPlaying::readArtwork("file://localhost" + art.string()), bytesOf("PNGDATA"));
}

TEST(NowPlayingTest, ArtworkUrlThatNamesAnotherFileIsRefused) {
    TempDir dir;
    dir.write("cover", "SECRET");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.png");
    // "%00" would end the path at "cover" when handed to the system.
    EXPECT_EQ(NowPlaying::readArtwork("file://" + (dir.path() / "cover%00.png").string()), std::nullopt);
    EXPECT_EQ(NowPlaying::readArtwork("file://" + (dir.path() / "zero.png").string()), std::nullopt);
}

TEST(NowPlayingTest, ArtworkFromAFifoOrAnOversizedFileIsRefused) {
    TempDir dir;
    const auto fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(NowPlaying::readArtwork("file://" + fifo.string()), std::nullopt);

    const auto big = dir.write("big.png", "x");
    std::filesystem::resize_file(big, NowPlaying::maxArtworkBytes + 1);
    EXPECT_EQ(NowPlaying::readArtwork("file://" + big.string()), std::nullopt);
    std::filesystem::resize_file(big, NowPlaying::maxArtworkBytes);
    EXPECT_EQ(NowPlaying::readArtwork("file://" + big.string())->size(), NowPlaying::maxArtworkBytes);
}

// The fetcher's queue and the media service run on `queue` (which also keeps the time); completions on `main`.
class NowPlayingFetchTest : public testing::Test {
protected:
    ManualScheduler queue;
    ManualScheduler main;
    SimNowPlayingSource source{queue};
    NowPlaying nowPlaying{source, queue, main, queue};
    std::vector<std::optional<Info>> answers;

    void fetch() {
        nowPlaying.fetch([this](std::optional<Info> info) { answers.push_back(std::move(info)); });
    }
    // Runs everything, then delivers the completions.
    void settle() {
        queue.advance(2);
        main.runPending();
        queue.advance(2);
        main.runPending();
    }
};

TEST_F(NowPlayingFetchTest, AnswerWithinTheTimeOutWinsAndArrivesOnTheMainQueueOnce) {
    source.current = item("Song", "Paused", {"Artist"});
    source.replyDelay = 0.2;
    source.players[spotify] = item("Other", "Playing");
    fetch();
    queue.advance(0.25);
    EXPECT_TRUE(answers.empty()) << "completions run on the main queue only";
    main.runPending();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (Info{"Song", "Artist", false, std::nullopt}));
    settle();
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(source.asked.empty());
}

TEST_F(NowPlayingFetchTest, LateAnswerIsIgnoredAndThePlayersAreAsked) {
    source.current = item("Late", "Playing");
    source.replyDelay = 0.4;
    source.players[spotify] = item("From Spotify", "Playing", {"S"});
    fetch();
    settle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (Info{"From Spotify", "S", true, std::nullopt}));
}

// The media service answers on a thread of its own while the fetcher's queue is held up by earlier work: when the
// queue catches up, the due time-out and the answer wait side by side. An answer within 0.3 s still wins; a later
// one still loses.
TEST(NowPlayingBusyQueueTest, AnswerCountsByWhenItCameNotWhenTheQueueRunsIt) {
    struct Case {
        double replyDelay;
        std::string expectedTitle;
    };
    const Case cases[] = {{0.2, "From the service"}, {0.4, "From Spotify"}};
    for (const auto& c : cases) {
        ManualScheduler service; // the service's thread, and the time
        ManualScheduler queue;
        ManualScheduler main;
        SimNowPlayingSource source{service};
        source.current = item("From the service", "Playing");
        source.replyDelay = c.replyDelay;
        source.players[spotify] = item("From Spotify", "Playing");
        NowPlaying nowPlaying{source, queue, main, service};
        std::vector<std::optional<Info>> answers;
        nowPlaying.fetch([&](std::optional<Info> info) { answers.push_back(std::move(info)); });

        service.advance(1); // the answer arrives while the queue has not run at all
        queue.advance(1);   // then the queue catches up
        main.runPending();
        ASSERT_EQ(answers.size(), 1u) << c.replyDelay;
        ASSERT_TRUE(answers[0].has_value()) << c.replyDelay;
        EXPECT_EQ(answers[0]->title, c.expectedTitle) << c.replyDelay;
    }
}

TEST_F(NowPlayingFetchTest, AnswerWithoutATitleFallsBackAtOnce) {
    source.current = item("", "Playing");
    source.replyDelay = 0.1;
    source.players[rhythmbox] = item("Track", "Paused");
    fetch();
    queue.advance(0.15);
    main.runPending();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (Info{"Track", "", false, std::nullopt}));
    settle();
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(NowPlayingFetchTest, NothingAnywhereGivesNoItemOnce) {
    source.replies = false;
    fetch();
    settle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::nullopt);
}

TEST_F(NowPlayingFetchTest, WithoutTheServiceThePlayersAreAskedStraightAway) {
    source.service = false;
    source.players[spotify] = item("Song", "Playing");
    fetch();
    EXPECT_EQ(source.requests, 0);
    queue.runPending();
    main.runPending();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->title, "Song");
}

TEST_F(NowPlayingFetchTest, FallbackPrefersAPlayingPlayerElseTheFirstAsked) {
    TempDir dir;
    dir.write("art.jpg", "JPEG");
    const std::string artUrl = "file://" + (dir.path() / "art.jpg").string();
    struct Case {
        const char* name;
        std::map<std::string, std::optional<MprisItem>> players;
        std::optional<Info> expected;
    };
    const Case cases[] = {
        {"second playing wins, with its artwork",
         {{spotify, item("S", "Paused", {}, artUrl)}, {rhythmbox, item("R", "Playing", {}, artUrl)}},
         Info{"R", "", true, bytesOf("JPEG")}},
        {"both paused: the first asked, never with artwork",
         {{spotify, item("S", "Paused", {}, artUrl)}, {rhythmbox, item("R", "Paused", {}, artUrl)}},
         Info{"S", "", false, std::nullopt}},
        {"a stopped player does not answer",
         {{spotify, item("S", "Stopped")}, {rhythmbox, item("R", "Paused")}},
         Info{"R", "", false, std::nullopt}},
        {"an empty title does not answer", {{spotify, item("", "Playing")}, {rhythmbox, std::nullopt}}, std::nullopt},
        {"other players are not asked", {{"org.mpris.MediaPlayer2.vlc", item("V", "Playing")}}, std::nullopt},
    };
    source.replies = false;
    for (const auto& c : cases) {
        answers.clear();
        source.players = c.players;
        fetch();
        settle();
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(answers[0], c.expected) << c.name;
    }
}

TEST_F(NowPlayingFetchTest, OverlappingFetchesEachCompleteOnce) {
    source.current = item("Song", "Playing");
    source.replyDelay = 0.25;
    fetch();
    queue.advance(0.1);
    fetch(); // answered at 0.35, before its own time-out at 0.4
    settle();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]->title, "Song");
    EXPECT_EQ(answers[1]->title, "Song");
}

} // namespace
} // namespace ferlune
