#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Media/Sim/SimMediaPlayers.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using Player = MediaPlayers::Player;

TEST(MediaPlayersTest, ChoosesTheFirstPlayingElseTheFirstByBusName) {
    struct Case {
        std::vector<Player> players;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"org.mpris.MediaPlayer2.vlc", "Paused"}}, "org.mpris.MediaPlayer2.vlc"},
        {{{"org.mpris.MediaPlayer2.vlc", "Paused"}, {"org.mpris.MediaPlayer2.mpv", "Stopped"}},
         "org.mpris.MediaPlayer2.mpv"},
        {{{"org.mpris.MediaPlayer2.vlc", "Playing"}, {"org.mpris.MediaPlayer2.mpv", "Paused"}},
         "org.mpris.MediaPlayer2.vlc"},
        {{{"org.mpris.MediaPlayer2.c", "Playing"},
          {"org.mpris.MediaPlayer2.b", "Playing"},
          {"org.mpris.MediaPlayer2.a", ""}},
         "org.mpris.MediaPlayer2.b"},
        // The status is compared exactly.
        {{{"org.mpris.MediaPlayer2.b", "playing"}, {"org.mpris.MediaPlayer2.a", "Paused"}}, "org.mpris.MediaPlayer2.a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MediaPlayers::choose(c.players), c.expected);
    }
}

TEST(MediaPlayersTest, PerformSendsToTheChosenPlayer) {
    SimMediaPlayers players;
    players.list = {{"org.mpris.MediaPlayer2.b", "Paused"}, {"org.mpris.MediaPlayer2.a", "Paused"}};
    EXPECT_TRUE(players.perform(MediaCommand::next));
    players.list[0].playbackStatus = "Playing";
    EXPECT_TRUE(players.perform(MediaCommand::playPause));
    const std::vector<std::pair<std::string, MediaCommand>> expected{
        {"org.mpris.MediaPlayer2.a", MediaCommand::next}, {"org.mpris.MediaPlayer2.b", MediaCommand::playPause}};
    EXPECT_EQ(players.sent, expected);
}

TEST(MediaPlayersTest, PlayerThatQuitAfterTheListingIsPassedOver) {
    SimMediaPlayers players;
    players.list = {{"org.mpris.MediaPlayer2.a", "Paused"},
                    {"org.mpris.MediaPlayer2.c", "Paused"},
                    {"org.mpris.MediaPlayer2.b", "Paused"}};
    players.quitting = {"org.mpris.MediaPlayer2.a"};
    EXPECT_TRUE(players.perform(MediaCommand::playPause));
    const std::vector<std::pair<std::string, MediaCommand>> expected{
        {"org.mpris.MediaPlayer2.b", MediaCommand::playPause}};
    EXPECT_EQ(players.sent, expected);

    players.quitting = {"org.mpris.MediaPlayer2.b", "org.mpris.MediaPlayer2.c"};
    EXPECT_FALSE(players.perform(MediaCommand::next)) << "nobody left to take it";
    EXPECT_EQ(players.sent, expected);
}

TEST(MediaPlayersTest, PerformFailsWithoutPlayersOrWhenRefused) {
    SimMediaPlayers players;
    EXPECT_FALSE(players.perform(MediaCommand::previous));
    players.list = {{"org.mpris.MediaPlayer2.a", "Playing"}};
    players.refuse = true;
    EXPECT_FALSE(players.perform(MediaCommand::previous));
    EXPECT_TRUE(players.sent.empty());
}

TEST(MediaPlayersTest, APlayerThatDoesNotAnswerIsPassedOverUntilHeardFromOrThirtySecondsPass) {
    ManualScheduler clock;
    SimMediaPlayers players(clock);
    const std::string hung = "org.mpris.MediaPlayer2.a";
    const std::string fine = "org.mpris.MediaPlayer2.b";
    players.list = {{hung, "Playing"}, {fine, "Paused"}};
    players.hung = {hung};
    EXPECT_TRUE(players.perform(MediaCommand::next)) << "the one that answers takes it";
    EXPECT_TRUE(players.isPassedOver(hung));
    const int asked = players.asked;
    EXPECT_TRUE(players.perform(MediaCommand::next));
    EXPECT_EQ(players.asked - asked, 2) << "only the other player was asked: its status and the command";

    players.hung.clear();
    clock.advance(MediaPlayers::silenceSkip - 1);
    EXPECT_TRUE(players.isPassedOver(hung));
    players.heardFrom(hung);
    EXPECT_FALSE(players.isPassedOver(hung)) << "a signal from it makes it count again";
    EXPECT_TRUE(players.perform(MediaCommand::playPause));
    EXPECT_EQ(players.sent.back(), (std::pair<std::string, MediaCommand>{hung, MediaCommand::playPause}));

    players.hung = {hung};
    EXPECT_TRUE(players.perform(MediaCommand::next));
    EXPECT_TRUE(players.isPassedOver(hung));
    clock.advance(MediaPlayers::silenceSkip);
    EXPECT_FALSE(players.isPassedOver(hung)) << "after thirty seconds it is asked again";
}

TEST(MediaPlayersTest, APressAPlayingPlayerDoesNotAnswerGoesToThePlayerThatAnswers) {
    SimMediaPlayers players;
    const std::string halfHung = "org.mpris.MediaPlayer2.a";
    const std::string fine = "org.mpris.MediaPlayer2.b";
    // It still says it plays, but takes no command.
    players.list = {{halfHung, "Playing"}, {fine, "Paused"}};
    players.deaf = {halfHung};
    EXPECT_TRUE(players.perform(MediaCommand::playPause));
    EXPECT_TRUE(players.isPassedOver(halfHung));
    const int asked = players.asked;
    EXPECT_TRUE(players.perform(MediaCommand::next));
    const std::vector<std::pair<std::string, MediaCommand>> expected{{fine, MediaCommand::playPause},
                                                                     {fine, MediaCommand::next}};
    EXPECT_EQ(players.sent, expected);
    EXPECT_EQ(players.asked - asked, 2) << "the half-hung player costs its deadline once";

    // Alone, it fails the press rather than hanging it.
    SimMediaPlayers alone;
    alone.list = {{halfHung, "Playing"}};
    alone.deaf = {halfHung};
    EXPECT_FALSE(alone.perform(MediaCommand::next));
}

} // namespace
} // namespace ferlune
