#include "Platform/Linux/LinuxMediaPlayers.h"
#include "Platform/Linux/MprisBus.h"
#include "Platform/Linux/MprisNowPlayingSource.h"
#include "Platform/NowPlaying.h"
#include "Platform/SerialQueue.h"
#include "Support/RequireService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

namespace ferlune {
namespace {

const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A small MPRIS player on its own bus connection. It answers the properties of the Player interface and records
// the transport methods it receives. Its messages are handled on a thread of its own, so that the test's thread
// can make blocking calls to it.
class TestPlayer : public QDBusVirtualObject {
public:
    explicit TestPlayer(const QString& suffix)
        : connectionName_(QStringLiteral("ferlune-test-") + suffix),
          busName_(QStringLiteral("org.mpris.MediaPlayer2.") + suffix),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
        thread_.start();
        moveToThread(&thread_);
        connection_.registerVirtualObject(mprisPath, this, QDBusConnection::SingleNode);
        registered_ = connection_.registerService(busName_);
    }
    ~TestPlayer() override {
        connection_.unregisterService(busName_);
        connection_.unregisterObject(mprisPath);
        QDBusConnection::disconnectFromBus(connectionName_);
        thread_.quit();
        thread_.wait();
    }

    bool registered() const { return registered_; }
    std::string busName() const { return busName_.toStdString(); }

    void set(QString status, QVariantMap metadata) {
        std::lock_guard guard(lock_);
        status_ = std::move(status);
        metadata_ = std::move(metadata);
    }
    void setHung(bool hung) {
        std::lock_guard guard(lock_);
        hung_ = hung;
    }
    std::vector<std::string> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard guard(lock_);
        if (hung_) {
            message.setDelayedReply(true); // and never answer
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            const auto arguments = message.arguments();
            if (arguments.value(0).toString() != playerInterface) {
                connection.send(message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no")));
                return true;
            }
            if (message.member() == QLatin1String("GetAll")) {
                QVariantMap all{{QStringLiteral("PlaybackStatus"), status_}, {QStringLiteral("Metadata"), metadata_}};
                connection.send(message.createReply(QVariant::fromValue(all)));
                return true;
            }
            if (message.member() == QLatin1String("Get")) {
                const QString name = arguments.value(1).toString();
                const QVariant value =
                    name == QLatin1String("PlaybackStatus") ? QVariant(status_) : QVariant(metadata_);
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
                return true;
            }
        }
        if (message.interface() == playerInterface) {
            calls_.push_back(message.member().toStdString());
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    QString connectionName_;
    QString busName_;
    QDBusConnection connection_;
    QThread thread_;
    bool registered_ = false;

    mutable std::mutex lock_;
    QString status_ = QStringLiteral("Stopped");
    QVariantMap metadata_;
    bool hung_ = false;
    std::vector<std::string> calls_;
};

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
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "platform_media_dbus_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
        }
    }
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr &&
                                    QDBusConnection::sessionBus().isConnected(),
                                "Session bus (DBUS_SESSION_BUS_ADDRESS)");
    }
};

TEST_F(MprisTest, CommandsGoToThePlayingPlayerElseTheFirstByName) {
    TestPlayer alpha(QStringLiteral("ferlunetest_alpha"));
    TestPlayer beta(QStringLiteral("ferlunetest_beta"));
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
    TestPlayer hung(QStringLiteral("ferlunetest_aaa"));
    TestPlayer playing(QStringLiteral("ferlunetest_zzz"));
    hung.setHung(true);
    playing.set(QStringLiteral("Playing"), {});
    LinuxMediaPlayers players;
    EXPECT_TRUE(players.perform(MediaCommand::playPause));
    EXPECT_EQ(playing.calls(), (std::vector<std::string>{"PlayPause"}));
}

TEST_F(MprisTest, NoPlayersMeansNoCommand) {
    LinuxMediaPlayers players;
    EXPECT_TRUE(players.players().empty());
    EXPECT_FALSE(players.perform(MediaCommand::playPause));
}

TEST_F(MprisTest, ItemIsReadFromMetadataAndStatus) {
    TestPlayer player(QStringLiteral("ferlunetest_item"));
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

class Fetch {
public:
    explicit Fetch(NowPlaying& nowPlaying) {
        nowPlaying.fetch([this](std::optional<NowPlaying::Info> info) {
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
    std::mutex lock_;
    int count_ = 0;
    std::promise<std::optional<NowPlaying::Info>> answer_;
};

TEST_F(MprisTest, NowPlayingComesFromThePlayingPlayerWithItsLocalArtwork) {
    const auto art = std::filesystem::temp_directory_path() / "ferlune-mpris-art.png";
    std::ofstream(art, std::ios::binary) << "PNG";
    TestPlayer paused(QStringLiteral("ferlunetest_first"));
    TestPlayer playing(QStringLiteral("ferlunetest_second"));
    paused.set(QStringLiteral("Paused"), metadata(QStringLiteral("Other"), QStringList{QStringLiteral("X")}));
    playing.set(QStringLiteral("Playing"), metadata(QStringLiteral("Song"), QStringList{QStringLiteral("Artist")},
                                                    QString::fromStdString("file://" + art.string())));

    SerialQueue worker("test-mpris");
    SerialQueue queue("test-nowplaying");
    SerialQueue main("test-main");
    MprisNowPlayingSource source(worker);
    NowPlaying nowPlaying(source, queue, main);
    Fetch fetch(nowPlaying);
    const auto answer = fetch.answer();
    ASSERT_TRUE(answer.has_value()) << "no completion";
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (NowPlaying::Info{"Song", "Artist", true, std::vector<std::uint8_t>{'P', 'N', 'G'}}));
    std::filesystem::remove(art);
}

TEST_F(MprisTest, NowPlayingWithoutPlayersCompletesWithNothing) {
    SerialQueue worker("test-mpris");
    SerialQueue queue("test-nowplaying");
    SerialQueue main("test-main");
    MprisNowPlayingSource source(worker);
    NowPlaying nowPlaying(source, queue, main);
    Fetch fetch(nowPlaying);
    const auto answer = fetch.answer();
    ASSERT_TRUE(answer.has_value()) << "no completion";
    EXPECT_EQ(*answer, std::nullopt);
}

} // namespace
} // namespace ferlune
