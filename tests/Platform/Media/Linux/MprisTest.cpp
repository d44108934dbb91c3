#include "Platform/Audio/Linux/LinuxMediaKeys.h"
#include "Platform/Audio/Sim/SimOutputVolume.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Media/Linux/LinuxMediaPlayers.h"
#include "Platform/Media/Linux/MprisBus.h"
#include "Platform/Media/Linux/MprisNowPlayingSource.h"
#include "Platform/Media/NowPlaying.h"
#include "Support/RequireService.h"
#include "Support/TestCoreApplication.h"
#include "Support/TestMprisPlayer.h"

#include <QDBusConnection>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace ferlune {
namespace {

QVariantMap metadata(const QString& title, const QVariant& artist, const QString& artUrl = {}) {
    QVariantMap map{{QStringLiteral("xesam:title"), title},
                    {QStringLiteral("xesam:artist"), artist},
                    {QStringLiteral("mpris:trackid"),
                     QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/ferlune/track/1")))}};
    if (!artUrl.isEmpty()) {
        map.insert(QStringLiteral("mpris:artUrl"), artUrl);
    }
    return map;
}

class MprisTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestCoreApplication(); }
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr &&
                                    QDBusConnection::sessionBus().isConnected(),
                                "Session bus (DBUS_SESSION_BUS_ADDRESS)");
    }
};

TEST_F(MprisTest, CommandsGoToThePlayingPlayerElseTheFirstByName) {
    TestMprisPlayer alpha(QStringLiteral("ferlunetest_alpha"));
    TestMprisPlayer beta(QStringLiteral("ferlunetest_beta"));
    ASSERT_TRUE(alpha.registered() && beta.registered());
    alpha.set(QStringLiteral("Paused"), {});
    beta.set(QStringLiteral("Playing"), {});

    LinuxMediaPlayers players;
    EXPECT_TRUE(players.perform(MediaCommand::next));
    EXPECT_TRUE(players.perform(MediaCommand::previous));
    beta.set(QStringLiteral("Paused"), {});
    EXPECT_TRUE(players.perform(MediaCommand::playPause));

    EXPECT_EQ(beta.calls(), (std::vector<std::string>{"Next", "Previous"}));
    EXPECT_EQ(alpha.calls(), (std::vector<std::string>{"PlayPause"}));
}

TEST_F(MprisTest, HungPlayerDoesNotKeepCommandsFromThePlayingOne) {
    TestMprisPlayer hung(QStringLiteral("ferlunetest_aaa"));
    TestMprisPlayer playing(QStringLiteral("ferlunetest_zzz"));
    hung.setHung(true);
    playing.set(QStringLiteral("Playing"), {});
    LinuxMediaPlayers players;
    EXPECT_TRUE(players.perform(MediaCommand::playPause));
    EXPECT_EQ(playing.calls(), (std::vector<std::string>{"PlayPause"}));
}

TEST_F(MprisTest, AHungPlayerIsPassedOverUntilItSignalsAndNeverHoldsUpTheOutput) {
    TestMprisPlayer hung(QStringLiteral("ferlunetest_hung"));
    ASSERT_TRUE(hung.registered());
    hung.setHung(true);
    LinuxMediaPlayers players;
    SimOutputVolume volume;
    SerialQueue audioQueue("test-audio");
    SerialQueue mediaQueue("test-media");
    SerialQueue mainQueue("test-main");
    auto muteShown = std::make_shared<std::promise<void>>();
    LinuxMediaKeys keys(volume, players, audioQueue, mediaQueue, mainQueue,
                        [muteShown](const LevelDisplay&) { muteShown->set_value(); });

    keys.press(MediaKey::next);
    // Whatever the media queue still does, it does not end before the output's mute has shown.
    std::promise<void> release;
    mediaQueue.async([done = release.get_future().share()] { done.wait_for(std::chrono::seconds(20)); });
    keys.press(MediaKey::mute);
    auto shown = muteShown->get_future();
    ASSERT_EQ(shown.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(volume.current.muted);
    release.set_value();
    mediaQueue.sync([] {});

    EXPECT_TRUE(players.isPassedOver(hung.busName()));
    const int received = hung.received();
    keys.press(MediaKey::next);
    mediaQueue.sync([] {});
    EXPECT_EQ(hung.received(), received) << "not asked again while passed over";

    hung.setHung(false);
    hung.announce();
    for (int i = 0; i < 100 && players.isPassedOver(hung.busName()); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(players.isPassedOver(hung.busName())) << "its signal makes it count again";
    keys.press(MediaKey::next);
    mediaQueue.sync([] {});
    EXPECT_EQ(hung.calls(), std::vector<std::string>{"Next"});
}

TEST_F(MprisTest, NoPlayersMeansNoCommand) {
    LinuxMediaPlayers players;
    EXPECT_TRUE(players.players().empty());
    EXPECT_FALSE(players.perform(MediaCommand::playPause));
}

TEST_F(MprisTest, ItemIsReadFromMetadataAndStatus) {
    TestMprisPlayer player(QStringLiteral("ferlunetest_item"));
    struct Case {
        QString status;
        QVariantMap metadata;
        MprisItem expected;
    };
    const Case cases[] = {
        {QStringLiteral("Playing"),
         metadata(QStringLiteral("Song"), QStringList{QStringLiteral("A"), QStringLiteral("B")},
                  QStringLiteral("file:///tmp/a.png")),
         {"Song", {"A", "B"}, "Playing", "file:///tmp/a.png"}},
        // One artist as a plain string, as some players send it.
        {QStringLiteral("Paused"),
         metadata(QStringLiteral("Song"), QStringLiteral("Solo")),
         {"Song", {"Solo"}, "Paused", std::nullopt}},
        // A title of the wrong type is no title.
        {QStringLiteral("Playing"), {{QStringLiteral("xesam:title"), 42}}, {std::nullopt, {}, "Playing", std::nullopt}},
        {QStringLiteral("Stopped"), {}, {std::nullopt, {}, "Stopped", std::nullopt}},
    };
    MprisBus bus;
    for (const auto& c : cases) {
        player.set(c.status, c.metadata);
        EXPECT_EQ(bus.item(player.busName()), c.expected);
    }
    EXPECT_EQ(bus.item("org.mpris.MediaPlayer2.ferlunetest_absent"), std::nullopt);
    EXPECT_TRUE(bus.isRunning(player.busName()));
    EXPECT_FALSE(bus.isRunning("org.mpris.MediaPlayer2.ferlunetest_absent"));
}

// One fetch of the now-playing service on the MPRIS source, with queues of its own.
class Fetch {
public:
    Fetch() {
        nowPlaying_.fetch([this](std::optional<NowPlaying::Info> info) {
            std::lock_guard guard(lock_);
            ++count_;
            if (count_ == 1) {
                answer_.set_value(std::move(info));
            }
        });
    }
    // The answer, waiting at most a few seconds for it.
    std::optional<std::optional<NowPlaying::Info>> answer() {
        auto future = answer_.get_future();
        if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            return std::nullopt;
        }
        return future.get();
    }

private:
    // Declared first so that they outlive the queues, whose threads may still answer until joined.
    std::mutex lock_;
    int count_ = 0;
    std::promise<std::optional<NowPlaying::Info>> answer_;

    SerialQueue worker_{"test-mpris"};
    SerialQueue queue_{"test-nowplaying"};
    SerialQueue main_{"test-main"};
    MprisNowPlayingSource source_{worker_};
    NowPlaying nowPlaying_{source_, queue_, main_};
};

TEST_F(MprisTest, NowPlayingComesFromThePlayingPlayerWithItsLocalArtwork) {
    const auto art = std::filesystem::temp_directory_path() / "ferlune-mpris-art.png";
    std::ofstream(art, std::ios::binary) << "PNG";
    TestMprisPlayer paused(QStringLiteral("ferlunetest_first"));
    TestMprisPlayer playing(QStringLiteral("ferlunetest_second"));
    paused.set(QStringLiteral("Paused"), metadata(QStringLiteral("Other"), QStringList{QStringLiteral("X")}));
    playing.set(QStringLiteral("Playing"), metadata(QStringLiteral("Song"), QStringList{QStringLiteral("Artist")},
                                                    QString::fromStdString("file://" + art.string())));

    Fetch fetch;
    const auto answer = fetch.answer();
    ASSERT_TRUE(answer.has_value()) << "no completion";
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (NowPlaying::Info{"Song", "Artist", true, std::vector<std::uint8_t>{'P', 'N', 'G'}}));
    std::filesystem::remove(art);
}

TEST_F(MprisTest, NowPlayingWithoutPlayersCompletesWithNothing) {
    Fetch fetch;
    const auto answer = fetch.answer();
    ASSERT_TRUE(answer.has_value()) << "no completion";
    EXPECT_EQ(*answer, std::nullopt);
}

} // namespace
} // namespace ferlune
