#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Audio/Sim/SimSoundServer.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

namespace ferlune {
namespace {

using Memory = SoundServer::StreamMemory;
using Remembered = SoundServer::Remembered;

const std::string app = "org.example.Player";
const std::string key = "sink-input-by-application-id:org.example.Player";

SoundServer::Stream stream(std::uint32_t index, std::vector<double> volume = {1, 1}) {
    return {index, {{"application.id", app}, {"module-stream-restore.id", key}}, std::move(volume), false};
}

class ServerAppVolumeTest : public testing::Test {
protected:
    ServerAppVolumeTest() { server.streamList = {stream(7)}; }

    std::unique_ptr<ServerAppVolume> makeVolume() {
        auto volume = std::make_unique<ServerAppVolume>(server, defaults, appVolume, main, ServerAppVolume::Desktop{},
                                                        4242, [](std::int64_t) { return std::nullopt; });
        settle();
        return volume;
    }

    void settle() {
        for (int i = 0; i < 4; ++i) {
            appVolume.runPending();
            main.runPending();
        }
    }

    std::optional<bool> setLevel(ServerAppVolume& volume, double level) {
        std::optional<bool> answer;
        volume.set(level, app, [&](bool done) { answer = done; });
        settle();
        return answer;
    }

    std::size_t recordSize() const {
        const auto found = defaults.values.find(ServerAppVolume::recordKey);
        return found == defaults.values.end() ? 0 : nlohmann::json::parse(found->second).size();
    }

    SimSoundServer server;
    SimRecordStore defaults;
    ManualScheduler appVolume;
    ManualScheduler main;
};

TEST_F(ServerAppVolumeTest, TheRecordIsSavedBeforeAnyStreamIsLowered) {
    auto volume = makeVolume();
    std::vector<bool> recordedFirst;
    server.beforeStreamWrite = [&](std::uint32_t) {
        recordedFirst.push_back(defaults.values.contains(ServerAppVolume::recordKey));
    };
    ASSERT_EQ(setLevel(*volume, 0.5), true);
    EXPECT_EQ(recordedFirst, std::vector<bool>{true});
}

TEST_F(ServerAppVolumeTest, AnswersOnlyOnceTheServerConfirmedAndStoresNothingItRefused) {
    auto volume = makeVolume();
    std::optional<bool> answer;
    volume->set(0.5, app, [&](bool done) { answer = done; });
    EXPECT_FALSE(answer.has_value()) << "nothing is answered before the server was asked";
    EXPECT_TRUE(volume->volumes.value().empty());
    EXPECT_EQ(volume->step(RunningApp{1, app, "Player", std::nullopt}, false, false)->level, 0.4375)
        << "a step builds on the level asked for, not yet confirmed";
    settle();
    EXPECT_EQ(answer, true);
    EXPECT_EQ(volume->volumes.value(), (std::map<std::string, double>{{app, 0.4375}}));

    server.refusedStreams = {7};
    EXPECT_EQ(setLevel(*volume, 0.25), false);
    EXPECT_EQ(volume->volumes.value(), (std::map<std::string, double>{{app, 0.4375}})) << "a refusal is not stored";

    server.refusedStreams.clear();
    server.reachable = false;
    EXPECT_EQ(setLevel(*volume, 0.25), false);
    EXPECT_TRUE(volume->needsSoundServer());
    EXPECT_EQ(volume->serverState(), SoundServerState::noServer);
    EXPECT_EQ(volume->volumes.value(), (std::map<std::string, double>{{app, 0.4375}}));

    // A server that is there but silent (restarting, far behind) is not called missing.
    server.unreachableAs = SoundServerState::notAnswering;
    EXPECT_EQ(setLevel(*volume, 0.25), false);
    EXPECT_EQ(volume->serverState(), SoundServerState::notAnswering);
    EXPECT_TRUE(volume->needsSoundServer());

    server.reachable = true;
    EXPECT_EQ(setLevel(*volume, 0.25), true);
    EXPECT_EQ(volume->serverState(), SoundServerState::ready);
    EXPECT_FALSE(volume->needsSoundServer());
}

TEST_F(ServerAppVolumeTest, OneListingServesEverythingAskedMeanwhileAndOnlyOneRunWaits) {
    auto volume = makeVolume();
    const int readsBefore = server.streamReads;
    for (double level : {0.9, 0.8, 0.7, 0.6}) {
        volume->set(level, app, nullptr);
    }
    volume->watch();
    EXPECT_EQ(appVolume.pendingCount(), 1U);
    settle();
    EXPECT_EQ(server.streamReads - readsBefore, 1);
    EXPECT_EQ(server.streamList[0].volume, (std::vector<double>{0.6, 0.6}));
    EXPECT_EQ(volume->volumes.value(), (std::map<std::string, double>{{app, 0.6}}));
}

TEST_F(ServerAppVolumeTest, ResetAfterAFailedListingKeepsTheLevelsAndTriesAgain) {
    auto volume = makeVolume();
    ASSERT_EQ(setLevel(*volume, 0.5), true);
    server.reachable = false;
    volume->resetAll();
    settle();
    EXPECT_EQ(volume->volumes.value(), (std::map<std::string, double>{{app, 0.5}})) << "the card keeps the row";
    EXPECT_EQ(server.streamList[0].volume, (std::vector<double>{0.5, 0.5}));

    server.reachable = true;
    main.advance(ServerAppVolume::watchInterval);
    settle();
    EXPECT_EQ(server.streamList[0].volume, (std::vector<double>{1, 1}));
    EXPECT_TRUE(volume->volumes.value().empty());
    EXPECT_FALSE(defaults.values.contains(ServerAppVolume::recordKey));
}

TEST_F(ServerAppVolumeTest, AStreamStillBeingSetUpGoesBackToFullNotToTheSilenceItIsListedAt) {
    struct Case {
        const char* name;
        bool linked;
        bool corked;
        std::vector<double> listed;
        std::vector<double> back;
    };
    // As PipeWire lists a stream it has just made: first without an output, then corked until its first sound.
    const Case cases[] = {
        {"not yet linked", false, false, {0, 0}, {1, 1}},
        {"corked before its first sound", true, true, {0, 0}, {1, 1}},
        {"playing, turned down to nothing by the user", true, false, {0, 0}, {0, 0}},
        {"corked at a level of its own", true, true, {0.4, 0.4}, {0.4, 0.4}},
    };
    for (const Case& c : cases) {
        SimSoundServer sim;
        sim.streamList = {stream(7, c.listed)};
        sim.streamList[0].linked = c.linked;
        sim.streamList[0].corked = c.corked;
        SimRecordStore records;
        ManualScheduler audio;
        ManualScheduler mainQueue;
        ServerAppVolume volume(sim, records, audio, mainQueue, ServerAppVolume::Desktop{}, 4242,
                               [](std::int64_t) { return std::nullopt; });
        const auto run = [&] {
            for (int i = 0; i < 4; ++i) {
                audio.runPending();
                mainQueue.runPending();
            }
        };
        run();
        volume.set(0.5, app, nullptr);
        run();
        EXPECT_EQ(sim.streamList[0].volume, (std::vector<double>{0.5, 0.5})) << c.name;
        volume.set(1, app, nullptr);
        run();
        EXPECT_EQ(sim.streamList[0].volume, c.back) << c.name;
    }
}

TEST_F(ServerAppVolumeTest, StreamsComingAndGoingKeepOneRecordEntryPerKey) {
    auto volume = makeVolume();
    ASSERT_EQ(setLevel(*volume, 0.5), true);
    const int writesAfterLowering = defaults.writes;
    for (std::uint32_t index = 8; index < 60; ++index) {
        server.streamList = {stream(index, {0.5, 0.5}), stream(index + 1000)};
        main.advance(ServerAppVolume::watchInterval);
        settle();
    }
    EXPECT_EQ(recordSize(), 1U);
    EXPECT_EQ(defaults.writes, writesAfterLowering) << "an unchanged record is not written again";
    EXPECT_EQ(server.streamList[1].volume, (std::vector<double>{0.5, 0.5}));
}

TEST_F(ServerAppVolumeTest, TheServersOwnEntryIsPutBackAsItWas) {
    server.memory = Memory::readable;
    const Remembered users{key, "hdmi", true, {0.7, 0.5}, "front-left,front-right"};
    server.entries[key] = users;
    server.streamList = {stream(7, {0.7, 0.5})};
    auto volume = makeVolume();
    ASSERT_EQ(setLevel(*volume, 0.3), true);
    // The server keeps what it was last given.
    server.entries[key].volume = {0.3, 0.3};
    volume->resetAll();
    settle();
    EXPECT_EQ(server.entries[key], users);
    EXPECT_EQ(server.streamList[0].volume, (std::vector<double>{0.7, 0.5})) << "each channel as it was";

    // A key the server had no entry for loses the one the lowering left.
    server.entries.clear();
    ASSERT_EQ(setLevel(*volume, 0.3), true);
    server.entries[key] = {key, "", false, {0.3, 0.3}, "front-left,front-right"};
    volume->restoreNow();
    EXPECT_TRUE(server.entries.empty());
}

TEST_F(ServerAppVolumeTest, AfterACrashTheNextStartMatchesStreamsByTheirKey) {
    server.memory = Memory::readable;
    {
        auto volume = makeVolume();
        ASSERT_EQ(setLevel(*volume, 0.3), true);
    }
    // The application restarted its stream, which the server gave the lowered level.
    server.streamList = {stream(99, {0.3, 0.3})};
    server.entries[key] = {key, "", false, {0.3, 0.3}, "front-left,front-right"};
    auto restarted = makeVolume();
    EXPECT_EQ(server.streamList[0].volume, (std::vector<double>{1, 1}));
    EXPECT_TRUE(server.entries.empty()) << "the server had no entry of its own before";
    EXPECT_FALSE(defaults.values.contains(ServerAppVolume::recordKey));
}

TEST_F(ServerAppVolumeTest, WithASessionManagerTheKeysMemoryIsWrittenBackAlsoWithoutStreams) {
    server.memory = Memory::sessionManager;
    server.streamList.clear();
    server.startStream(7, {{"application.id", app}});
    auto volume = makeVolume();
    ASSERT_EQ(setLevel(*volume, 0.3), true);
    server.endStream(7);
    volume->resetAll();
    settle();
    EXPECT_TRUE(volume->volumes.value().empty());
    EXPECT_EQ(recordSize(), 0U) << "an application that never plays again leaves no record";
    EXPECT_EQ(server.startStream(12, {{"application.id", app}}).volume, (std::vector<double>{1, 1}))
        << "the manager gives the next stream the user's level";
}

TEST_F(ServerAppVolumeTest, WithReportsOfNewStreamsNothingWakesWhileNothingChanges) {
    server.reportsStreams = true;
    auto volume = makeVolume();
    volume->followStreams();
    ASSERT_EQ(setLevel(*volume, 0.3), true);
    const int reads = server.streamReads;
    main.advance(60);
    settle();
    EXPECT_EQ(main.timersFired(), 0U) << "lowered, and idle";
    EXPECT_EQ(server.streamReads, reads);

    // A new stream of the lowered application is lowered at once, on one look.
    server.startStream(8, {{"application.id", app}});
    settle();
    EXPECT_EQ(server.streamList.back().volume, (std::vector<double>{0.3, 0.3}));
    EXPECT_EQ(server.streamReads, reads + 1);

    // A refusal is still tried again on the timer.
    server.refusedStreams = {9};
    server.startStream(9, {{"application.id", app}});
    settle();
    server.refusedStreams.clear();
    main.advance(ServerAppVolume::watchInterval);
    settle();
    EXPECT_EQ(server.streamList.back().volume, (std::vector<double>{0.3, 0.3}));
}

TEST_F(ServerAppVolumeTest, TheServerIsHeardAndAskedOnlyWhileSomethingIsLowered) {
    server.reportsStreams = true;
    auto volume = makeVolume();
    volume->followStreams();
    EXPECT_FALSE(volume->followingStreams()) << "nothing lowered: the server's watch is not needed";
    EXPECT_EQ(server.rests, 1) << "the first look at the server leaves its connection to rest";
    const int reads = server.streamReads;
    volume->resetAll();
    settle();
    EXPECT_EQ(server.streamReads, reads) << "with nothing lowered a reset asks nothing";
    server.startStream(8, {{"application.id", app}});
    settle();
    EXPECT_EQ(main.timersFired(), 0U);

    ASSERT_EQ(setLevel(*volume, 0.3), true);
    EXPECT_TRUE(volume->followingStreams());
    EXPECT_EQ(server.rests, 1) << "lowered: the connection stays";
    server.startStream(9, {{"application.id", app}});
    settle();
    EXPECT_EQ(server.streamList.back().volume, (std::vector<double>{0.3, 0.3})) << "a new stream is lowered at once";

    ASSERT_EQ(setLevel(*volume, 1), true);
    EXPECT_FALSE(volume->followingStreams()) << "back at full: the reports are given up";
    EXPECT_EQ(server.rests, 2);
    const int readsAtFull = server.streamReads;
    server.startStream(10, {{"application.id", app}});
    main.advance(60);
    settle();
    EXPECT_EQ(server.streamReads, readsAtFull) << "nothing looks at the streams while nothing is lowered";
    EXPECT_EQ(server.streamList.back().volume, (std::vector<double>{1, 1}));

    // A reset the server could not take keeps the reports, so that its return is heard at once.
    ASSERT_EQ(setLevel(*volume, 0.5), true);
    server.reachable = false;
    volume->resetAll();
    settle();
    EXPECT_TRUE(volume->followingStreams());
    server.comeBack();
    settle();
    EXPECT_TRUE(volume->volumes.value().empty());
    EXPECT_FALSE(volume->followingStreams());
}

TEST_F(ServerAppVolumeTest, WithoutAServerTheWatchTriesEverLaterAndAtOnceWhenTheServerIsBack) {
    server.reportsStreams = true;
    auto volume = makeVolume();
    volume->followStreams();
    ASSERT_EQ(setLevel(*volume, 0.5), true);
    server.reachable = false;
    volume->resetAll();
    settle();
    const int reads = server.streamReads;
    const std::size_t fired = main.timersFired();
    // Ten minutes without a server: 1.5, 3, 6 … seconds apart, then once a minute, instead of every 1.5 s.
    for (int i = 0; i < 1200; ++i) {
        main.advance(0.5);
        settle();
    }
    EXPECT_LE(main.timersFired() - fired, 15U);
    EXPECT_LE(server.streamReads - reads, 15);
    EXPECT_GE(server.streamReads - reads, 9) << "it still tries, once a minute at the end";
    EXPECT_EQ(server.streamList[0].volume, (std::vector<double>{0.5, 0.5}));

    // The server's report that it is back puts the streams back at once, not at the next minute.
    server.comeBack();
    settle();
    EXPECT_EQ(server.streamList[0].volume, (std::vector<double>{1, 1}));
    EXPECT_TRUE(volume->volumes.value().empty());
    EXPECT_FALSE(volume->needsSoundServer());

    // And a failure after that is tried again soon, not a minute later.
    ASSERT_EQ(setLevel(*volume, 0.5), true);
    server.reachable = false;
    volume->resetAll();
    settle();
    server.reachable = true;
    main.advance(ServerAppVolume::watchInterval);
    settle();
    EXPECT_EQ(server.streamList[0].volume, (std::vector<double>{1, 1}));
}

// Two players declaring the same role share one restore key on both servers.
class SharedKeyTest : public testing::TestWithParam<Memory> {
protected:
    static constexpr const char* a = "org.example.A";
    static constexpr const char* b = "org.example.B";
    static constexpr const char* sharedKey = "sink-input-by-media-role:music";

    SharedKeyTest() {
        server.memory = GetParam();
        start(1, a);
        start(2, b);
        // The user turned B down to half before anything was lowered; the server remembers that for the key.
        server.userSetsStream(2, {0.5, 0.5});
        volume = std::make_unique<ServerAppVolume>(server, defaults, appVolume, main, ServerAppVolume::Desktop{}, 4242,
                                                   [](std::int64_t) { return std::nullopt; });
        settle();
    }

    SoundServer::Stream& start(std::uint32_t index, const std::string& id) {
        return server.startStream(index, {{"application.id", id}, {"media.role", "music"}});
    }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            appVolume.runPending();
            main.runPending();
        }
    }
    void set(const std::string& id, double level) {
        volume->set(level, id, nullptr);
        settle();
    }
    void watch() {
        main.advance(ServerAppVolume::watchInterval);
        settle();
    }
    double levelOf(std::uint32_t index) const {
        for (const auto& stream : server.streamList) {
            if (stream.index == index) {
                return stream.volume.front();
            }
        }
        return -1;
    }
    // What the key's next stream starts at when nothing is lowered: the user's last level on PulseAudio, which
    // shows its memory; on PipeWire, which shows none, the level the key's streams had when first lowered.
    double usersKeyLevel() const { return GetParam() == Memory::readable ? 0.5 : 1.0; }

    SimSoundServer server;
    SimRecordStore defaults;
    ManualScheduler appVolume;
    ManualScheduler main;
    std::unique_ptr<ServerAppVolume> volume;
};

TEST_P(SharedKeyTest, EachApplicationComesBackToItsOwnLevel) {
    ASSERT_EQ(server.streamList[0].properties.at("module-stream-restore.id"), sharedKey);
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> steps;
    };
    const Case cases[] = {
        {"lower A, lower B, raise A, raise B", {{a, 0.3}, {b, 0.2}, {a, 1}, {b, 1}}},
        {"lower A, lower B, raise B, raise A", {{a, 0.3}, {b, 0.2}, {b, 1}, {a, 1}}},
        {"lower only A and raise it", {{a, 0.3}, {a, 1}}},
        {"lower A twice", {{a, 0.3}, {a, 0.1}, {a, 1}}},
    };
    for (const Case& c : cases) {
        for (const auto& [id, level] : c.steps) {
            set(id, level);
        }
        EXPECT_EQ(levelOf(1), 1.0) << c.name;
        EXPECT_EQ(levelOf(2), 0.5) << c.name;
        EXPECT_EQ(server.entries.at(sharedKey).volume.front(), usersKeyLevel()) << c.name;
        EXPECT_FALSE(defaults.values.contains(ServerAppVolume::recordKey)) << c.name;
    }
}

TEST_P(SharedKeyTest, WhileOneIsLoweredTheOthersStreamsKeepOrGetTheUsersLevel) {
    set(a, 0.3);
    EXPECT_EQ(levelOf(2), 0.5) << "lowering A never touches B";

    // B restarts; the server gives its new stream the key's memory, which is A's lowered level.
    server.endStream(2);
    EXPECT_EQ(start(3, b).volume.front(), 0.3);
    watch();
    EXPECT_EQ(levelOf(3), usersKeyLevel());
    EXPECT_EQ(levelOf(1), 0.3);

    // B restarts again, after A was turned down further, and is lowered before the watch saw its stream: the
    // level it came back at is this program's, not the user's.
    set(a, 0.25);
    server.endStream(3);
    EXPECT_EQ(start(4, b).volume.front(), 0.25);
    set(b, 0.2);
    EXPECT_EQ(levelOf(4), 0.2);
    set(b, 1);
    EXPECT_EQ(levelOf(4), usersKeyLevel());
    EXPECT_EQ(levelOf(1), 0.25);
    set(a, 1);
    EXPECT_EQ(levelOf(1), 1.0);
    EXPECT_EQ(levelOf(4), usersKeyLevel());
}

TEST_P(SharedKeyTest, TheNextStreamOfARaisedApplicationStartsAtTheUsersLevel) {
    struct Case {
        const char* name;
        std::function<void(ServerAppVolume&)> end;
    };
    const Case cases[] = {
        {"raised", [](ServerAppVolume& v) { v.set(1, a, nullptr); }},
        {"all to full", [](ServerAppVolume& v) { v.resetAll(); }},
        {"quit", [](ServerAppVolume& v) { v.restoreNow(); }},
    };
    std::uint32_t index = 10;
    for (const Case& c : cases) {
        if (levelOf(1) < 0) {
            start(1, a);
        }
        set(a, 0.3);
        server.endStream(1);
        c.end(*volume);
        settle();
        EXPECT_EQ(start(++index, a).volume.front(), usersKeyLevel()) << c.name;
        server.endStream(index);
    }
}

INSTANTIATE_TEST_SUITE_P(BothServers, SharedKeyTest, testing::Values(Memory::readable, Memory::sessionManager),
                         [](const auto& named) {
                             return named.param == Memory::readable ? "PulseAudio" : "WirePlumber";
                         });

TEST_F(ServerAppVolumeTest, OnPulseAudioOnlyTheVolumeGoesBackAndTheUsersDeviceAndMuteStay) {
    server.memory = Memory::readable;
    server.streamList.clear();
    server.startStream(7, {{"application.id", app}});
    server.userSetsStream(7, {0.8, 0.8});
    auto volume = makeVolume();
    const std::function<void()> ends[] = {[&] { setLevel(*volume, 1); },
                                          [&] {
                                              volume->resetAll();
                                              settle();
                                          },
                                          [&] { volume->restoreNow(); }};
    for (const auto& end : ends) {
        ASSERT_EQ(setLevel(*volume, 0.3), true);
        // Meanwhile the user sends the application to another output, muted; the server remembers that.
        server.entries[key].device = "headphones";
        server.entries[key].muted = true;
        end();
        EXPECT_EQ(server.entries[key], (Remembered{key, "headphones", true, {0.8, 0.8}, "front-left,front-right"}));
        server.entries[key].device.clear();
        server.entries[key].muted = false;
    }
}

TEST_F(ServerAppVolumeTest, AMemoryThatRefusesTheWriteIsTriedAgainAndKeepsTheRecord) {
    server.memory = Memory::readable;
    server.streamList.clear();
    server.startStream(7, {{"application.id", app}});
    auto volume = makeVolume();
    ASSERT_EQ(setLevel(*volume, 0.3), true);
    server.refusedKeys = {key};
    EXPECT_EQ(setLevel(*volume, 1), false);
    EXPECT_EQ(recordSize(), 1U);
    server.refusedKeys.clear();
    main.advance(ServerAppVolume::watchInterval);
    settle();
    EXPECT_EQ(recordSize(), 0U);
    EXPECT_TRUE(server.entries.empty()) << "the server had no entry of its own before";
}

} // namespace
} // namespace ferlune
