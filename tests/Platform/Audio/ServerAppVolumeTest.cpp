#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Audio/Sim/SimSoundServer.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
    EXPECT_EQ(volume->volumes.value(), (std::map<std::string, double>{{app, 0.4375}}));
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

TEST_F(ServerAppVolumeTest, WithASessionManagerAKeyWithoutStreamsWaitsForItsNextStream) {
    server.memory = Memory::sessionManager;
    auto volume = makeVolume();
    ASSERT_EQ(setLevel(*volume, 0.3), true);
    server.streamList.clear();
    volume->resetAll();
    settle();
    EXPECT_TRUE(volume->volumes.value().empty());
    EXPECT_EQ(recordSize(), 1U) << "nothing could be put back yet";

    // The manager gives the next stream the lowered level it remembers; the watch puts it back.
    server.streamList = {stream(12, {0.3, 0.3})};
    main.advance(ServerAppVolume::watchInterval);
    settle();
    EXPECT_EQ(server.streamList[0].volume, (std::vector<double>{1, 1}));
    EXPECT_EQ(recordSize(), 0U);
    EXPECT_TRUE(server.entries.empty()) << "the manager's own records are left alone";
}

} // namespace
} // namespace ferlune
