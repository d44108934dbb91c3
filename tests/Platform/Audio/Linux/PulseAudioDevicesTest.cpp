#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Linux/PulseOutputVolume.h"
#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Pulse/PulseWatch.h"
#include "Support/ChildProcess.h"
#include "Support/Pactl.h"
#include "Support/RequireService.h"
#include "Support/TestScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <system_error>
#include <thread>

namespace ferlune {
namespace {

using pactl::eventually;

bool sourceMuted(const std::string& name) {
    return pactl::run("get-source-mute " + name).value_or("").find("yes") != std::string::npos;
}

// The raw volumes (65536 = 100 %) of every channel of a source.
std::vector<long> sourceVolumes(const std::string& name) {
    std::vector<long> volumes;
    const auto text = pactl::run("get-source-volume " + name).value_or("");
    const std::string firstLine = text.substr(0, text.find('\n'));
    static const std::regex channel(R"(: (\d+) /)");
    for (std::sregex_iterator it(firstLine.begin(), firstLine.end(), channel), end; it != end; ++it) {
        volumes.push_back(std::stol((*it)[1]));
    }
    return volumes;
}

std::string pipeSource(const std::string& name, const std::filesystem::path& folder, const std::string& properties) {
    return pactl::microphoneModule(name, (folder / (name + ".fifo")).string(), properties);
}

std::string nullSink(const std::string& name, const std::string& properties) {
    return "module-null-sink sink_name=" + name + " 'sink_properties=\"" + properties + "\"'";
}

class PulseMicrophonesTest : public testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
        const auto folder = testScratchDir();
        builtin = std::make_unique<pactl::Module>(
            pipeSource("ferlune_builtin_mic", folder, pactl::cardProperties + " device.form_factor=internal"));
        usb = std::make_unique<pactl::Module>(pipeSource("ferlune_usb_mic", folder, pactl::cardProperties));
        speakers = std::make_unique<pactl::Module>(nullSink("ferlune_mic_speakers", "device.class=sound"));
        ASSERT_TRUE(builtin->loaded() && usb->loaded() && speakers->loaded());
        ASSERT_TRUE(eventually([] { return pactl::run("get-source-mute ferlune_usb_mic").has_value(); }));
        // PipeWire's session manager gives a device that returns under a known name its former mute and volume.
        for (const char* name : {"ferlune_builtin_mic", "ferlune_usb_mic"}) {
            ASSERT_TRUE(pactl::run(std::string("set-source-mute ") + name + " 0"));
            ASSERT_TRUE(pactl::run(std::string("set-source-volume ") + name + " 100%"));
        }
        ASSERT_TRUE(eventually([] { return !sourceMuted("ferlune_usb_mic") && !sourceMuted("ferlune_builtin_mic"); }));
    }

    void plugUsbBackIn() {
        usb = std::make_unique<pactl::Module>(pipeSource("ferlune_usb_mic", testScratchDir(), pactl::cardProperties));
        ASSERT_TRUE(eventually([] { return pactl::run("get-source-mute ferlune_usb_mic").has_value(); }));
    }

    std::vector<std::string> recorded() {
        std::vector<std::string> names;
        for (const auto& change : devices.micTransaction()) {
            names.push_back(change.uid);
        }
        return names;
    }

    std::unique_ptr<pactl::Module> builtin;
    std::unique_ptr<pactl::Module> usb;
    std::unique_ptr<pactl::Module> speakers;
    PulseConnection connection{"Ferlune test"};
    PulseSoundServer server{connection};
    SimRecordStore defaults;
    AudioDevices devices{server, defaults, nullptr, ::getpid()};
};

TEST_F(PulseMicrophonesTest, MutesEveryMicrophoneRecordsItAndRestores) {
    EXPECT_EQ(devices.toggleMic(), true);
    EXPECT_TRUE(sourceMuted("ferlune_builtin_mic"));
    EXPECT_TRUE(sourceMuted("ferlune_usb_mic"));
    EXPECT_FALSE(sourceMuted("ferlune_mic_speakers.monitor")) << "a monitor is no microphone";
    EXPECT_EQ(recorded(), (std::vector<std::string>{"ferlune_builtin_mic", "ferlune_usb_mic"}));
    EXPECT_TRUE(defaults.values.contains(AudioDevices::transactionKey));
    EXPECT_TRUE(devices.isMicMuted());

    EXPECT_EQ(devices.toggleMic(), false);
    EXPECT_FALSE(sourceMuted("ferlune_builtin_mic"));
    EXPECT_FALSE(sourceMuted("ferlune_usb_mic"));
    EXPECT_FALSE(defaults.values.contains(AudioDevices::transactionKey));
}

TEST_F(PulseMicrophonesTest, AMicrophoneMutedElsewhereIsSilencedThroughItsVolume) {
    ASSERT_TRUE(pactl::run("set-source-mute ferlune_usb_mic 1"));
    ASSERT_TRUE(pactl::run("set-source-volume ferlune_usb_mic 40% 60%"));
    EXPECT_EQ(devices.toggleMic(), true);
    EXPECT_EQ(sourceVolumes("ferlune_usb_mic"), (std::vector<long>{0, 0}));
    ASSERT_EQ(devices.micTransaction().size(), 2U);
    EXPECT_FALSE(devices.micTransaction()[1].usesMute);
    EXPECT_NEAR(devices.micTransaction()[1].previousVolume, 0.5, 0.001);
    EXPECT_EQ(devices.toggleMic(), false);
    EXPECT_EQ(sourceVolumes("ferlune_usb_mic"), (std::vector<long>{26214, 39321})) << "each channel as it was";
    EXPECT_TRUE(sourceMuted("ferlune_usb_mic"));
}

TEST_F(PulseMicrophonesTest, TheUserUnmutingClearsTheRecord) {
    devices.toggleMic();
    ASSERT_TRUE(pactl::run("set-source-mute ferlune_builtin_mic 0"));
    ASSERT_TRUE(pactl::run("set-source-mute ferlune_usb_mic 0"));
    // PipeWire shows a change a moment after confirming it.
    EXPECT_TRUE(eventually([&] { return !devices.isMicMuted(); }));
    EXPECT_FALSE(defaults.values.contains(AudioDevices::transactionKey));
    EXPECT_EQ(devices.toggleMic(), true);
}

TEST_F(PulseMicrophonesTest, AMicrophoneUnpluggedWhileMutedIsOpenedAfterItReturns) {
    devices.toggleMic();
    usb->unload();
    ASSERT_TRUE(pactl::run("set-source-mute ferlune_builtin_mic 0"));
    EXPECT_TRUE(eventually([&] { return !devices.isMicMuted(); }));
    EXPECT_EQ(recorded(), (std::vector<std::string>{"ferlune_usb_mic"}));

    EXPECT_EQ(devices.toggleMic(), true);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"ferlune_usb_mic", "ferlune_builtin_mic"}));

    // It returns still muted, as a headset keeps its own mute.
    plugUsbBackIn();
    ASSERT_TRUE(pactl::run("set-source-mute ferlune_usb_mic 1"));
    ASSERT_TRUE(eventually([&] { return devices.isMicMuted(); }));
    EXPECT_EQ(devices.toggleMic(), false);
    EXPECT_FALSE(sourceMuted("ferlune_usb_mic"));
    EXPECT_FALSE(sourceMuted("ferlune_builtin_mic"));
    EXPECT_TRUE(recorded().empty());
}

class PulseOutputsTest : public testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
        speakers = std::make_unique<pactl::Module>(
            nullSink("ferlune_speakers", "device.description=Speakers device.class=sound device.form_factor=internal"));
        headphones = std::make_unique<pactl::Module>(
            nullSink("ferlune_headphones", "device.description=AirPods_Pro device.class=sound device.bus=bluetooth"));
        virt = std::make_unique<pactl::Module>(nullSink("ferlune_virtual", "device.class=abstract"));
        ASSERT_TRUE(speakers->loaded() && headphones->loaded() && virt->loaded());
        ASSERT_TRUE(eventually([] { return pactl::run("set-default-sink ferlune_speakers").has_value(); }));
    }

    std::vector<std::string> ours() {
        std::vector<std::string> ids;
        for (const auto& device : devices.outputDevices()) {
            if (device.id.starts_with("ferlune_")) {
                ids.push_back(device.id);
            }
        }
        return ids;
    }

    std::unique_ptr<pactl::Module> speakers;
    std::unique_ptr<pactl::Module> headphones;
    std::unique_ptr<pactl::Module> virt;
    PulseConnection connection{"Ferlune test"};
    PulseSoundServer server{connection};
    SimRecordStore defaults;
    AudioDevices devices{server, defaults, nullptr, ::getpid()};
};

TEST_F(PulseOutputsTest, CyclesTheRealOutputsNamedAndDrawnByKind) {
    EXPECT_EQ(ours(), (std::vector<std::string>{"ferlune_speakers", "ferlune_headphones"}));
    EXPECT_EQ(devices.defaultOutput(), "ferlune_speakers");
    const auto first = devices.switchToNextOutput();
    ASSERT_EQ(first.outcome, AudioDevices::SwitchOutcome::switched);
    EXPECT_EQ(first.device, (AudioDevices::Device{"ferlune_headphones", "AirPods_Pro", "airpods"}));
    EXPECT_NE(pactl::run("get-default-sink").value_or("").find("ferlune_headphones"), std::string::npos);

    // Never the virtual one, whatever else the server holds.
    for (int i = 0; i < 4; ++i) {
        const auto next = devices.switchToNextOutput();
        ASSERT_EQ(next.outcome, AudioDevices::SwitchOutcome::switched);
        EXPECT_NE(next.device->id, "ferlune_virtual");
    }
    const auto all = devices.outputDevices();
    const auto speakerDevice =
        std::find_if(all.begin(), all.end(), [](const auto& d) { return d.id == "ferlune_speakers"; });
    ASSERT_NE(speakerDevice, all.end());
    EXPECT_EQ(speakerDevice->symbol, "laptopcomputer");
    EXPECT_EQ(speakerDevice->name, "Speakers");
}

TEST_F(PulseOutputsTest, OnlyHardwareIsChosenOrMutedWhateverTheServerCallsVirtual) {
    // As each server lists them: a plain null sink (PulseAudio's "abstract" class, PipeWire's null-audio-sink
    // factory with no class), a node marked virtual, and one with the properties of an ALSA card.
    const std::string card = pactl::cardProperties;
    pactl::Module plain("module-null-sink sink_name=ferlune_plain");
    pactl::Module marked(nullSink("ferlune_marked", "device.class=sound node.virtual=true"));
    pactl::Module alsa(nullSink("ferlune_alsa_like", card));
    pactl::Module virtualMic(
        pipeSource("ferlune_virtual_mic", testScratchDir(), "device.class=sound node.virtual=true"));
    pactl::Module realMic(pipeSource("ferlune_real_mic", testScratchDir(), card));
    ASSERT_TRUE(plain.loaded() && marked.loaded() && alsa.loaded() && virtualMic.loaded() && realMic.loaded());
    ASSERT_TRUE(eventually([] { return pactl::run("get-source-mute ferlune_real_mic").has_value(); }));
    EXPECT_EQ(ours(), (std::vector<std::string>{"ferlune_speakers", "ferlune_headphones", "ferlune_alsa_like"}));

    std::vector<std::string> microphones;
    for (const auto& source : devices.inputDevices()) {
        if (source.name.starts_with("ferlune_")) {
            microphones.push_back(source.name);
        }
    }
    EXPECT_EQ(microphones, std::vector<std::string>{"ferlune_real_mic"});
}

TEST_F(PulseOutputsTest, OneOutputIsOnlyOne) {
    headphones->unload();
    if (devices.outputDevices().size() != 1) {
        GTEST_SKIP() << "the server holds outputs of its own";
    }
    EXPECT_EQ(devices.switchToNextOutput().outcome, AudioDevices::SwitchOutcome::onlyOne);
}

class PulseCallsTest : public testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
        mic = std::make_unique<pactl::Module>(pipeSource("ferlune_call_mic", testScratchDir(), pactl::cardProperties));
        speakers = std::make_unique<pactl::Module>(nullSink("ferlune_call_speakers", "device.class=sound"));
        ASSERT_TRUE(mic->loaded() && speakers->loaded());
        ASSERT_TRUE(eventually([] { return pactl::run("get-source-mute ferlune_call_mic").has_value(); }));
    }

    std::unique_ptr<ChildProcess> record(const std::string& device, const std::string& applicationID) {
        auto child = std::make_unique<ChildProcess>(std::vector<std::string>{
            "parecord", "--device=" + device, "--raw", "--property=application.id=" + applicationID, "/dev/null"});
        EXPECT_TRUE(eventually(
            [&] { return pactl::run("list source-outputs").value_or("").find(applicationID) != std::string::npos; }));
        return child;
    }

    std::unique_ptr<pactl::Module> mic;
    std::unique_ptr<pactl::Module> speakers;
    PulseConnection connection{"Ferlune test"};
    PulseSoundServer server{connection};
    SimRecordStore defaults;
    AudioDevices devices{server, defaults, nullptr, ::getpid()};
};

TEST_F(PulseCallsTest, ARecorderOnAMicrophoneIsACallAndStoppingItEndsIt) {
    EXPECT_FALSE(devices.micInUse());
    auto meeting = record("ferlune_call_mic", "org.example.Meeting");
    // PipeWire lists a stream before its session manager links it to the device it asked for.
    EXPECT_TRUE(eventually([&] { return devices.micInUse(); }));
    meeting->stop();
    EXPECT_TRUE(eventually([&] { return !devices.micInUse(); }));
}

TEST_F(PulseCallsTest, MonitorRecordersAndMixerMetersAreNoCalls) {
    auto visualiser = record("ferlune_call_speakers.monitor", "org.example.Visualiser");
    auto meter = record("ferlune_call_mic", "org.PulseAudio.pavucontrol");
    // Both recorders linked to their devices first.
    EXPECT_TRUE(eventually([&] {
        const auto apps = devices.recordingApps();
        return apps && *apps == std::vector<std::string>{"org.PulseAudio.pavucontrol"};
    }));
    EXPECT_FALSE(devices.micInUse());
}

// A folder of its own for a private server, removed with all in it. A short path: a socket's path has room for
// little more than a hundred bytes. Empty when it could not be made.
class ServerFolder {
public:
    ServerFolder() {
        char name[] = "/tmp/ferlune-pa.XXXXXX";
        if (::mkdtemp(name) != nullptr) {
            path_ = name;
        }
    }
    ~ServerFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ServerFolder(const ServerFolder&) = delete;
    ServerFolder& operator=(const ServerFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A sound server of the test's own, so that it can be stopped and started again.
class PrivateServer {
public:
    // In a folder of its own, removed with the server; not started when the folder could not be made (folder() is
    // then empty). `modules`: loaded besides the socket's, such as the stream memory.
    explicit PrivateServer(std::vector<std::string> modules = {})
        : scratch_(std::make_unique<ServerFolder>()), folder_(scratch_->path()), modules_(std::move(modules)) {
        if (!folder_.empty()) {
            start();
        }
    }
    // In `folder`, which the caller keeps.
    explicit PrivateServer(const std::filesystem::path& folder) : folder_(folder) { start(); }

    void start() {
        std::vector<std::string> command{
            // Without the session bus: the test command's own server holds the sound server's bus name. What it
            // remembers is kept in the folder, apart from that server's.
            "env",
            "-u",
            "DBUS_SESSION_BUS_ADDRESS",
            "-u",
            "XDG_CONFIG_HOME",
            "HOME=" + folder_.string(),
            "pulseaudio",
            "-n",
            "--daemonize=no",
            "--exit-idle-time=-1",
            "--disallow-exit",
            "--use-pid-file=no",
            "--log-target=file:" + (folder_ / "pa.log").string(),
            "-L",
            "module-native-protocol-unix auth-anonymous=1 socket=" + socket().string()};
        for (const std::string& module : modules_) {
            command.insert(command.end(), {"-L", module});
        }
        process_ = std::make_unique<ChildProcess>(std::move(command));
    }
    void stop() { process_->stop(); }
    void pause() const { process_->signal(SIGSTOP); }
    void resume() const { process_->signal(SIGCONT); }
    std::filesystem::path socket() const { return folder_ / "native"; }
    std::string address() const { return "unix:" + socket().string(); }
    const std::filesystem::path& folder() const { return folder_; }

private:
    // Declared first, so that the folder goes after the server.
    std::unique_ptr<ServerFolder> scratch_;
    std::filesystem::path folder_;
    std::vector<std::string> modules_;
    std::unique_ptr<ChildProcess> process_;
};

TEST(PulseConnectionTest, ARequestToAHungServerEndsAtItsDeadlineAndAServerThatReturnsIsReconnected) {
    PrivateServer daemon;
    ASSERT_FALSE(daemon.folder().empty());
    PulseConnection connection("Ferlune test", daemon.address());
    ASSERT_TRUE(eventually([&] { return connection.reachable(); })) << "pulseaudio did not start";
    EXPECT_TRUE(connection.sources().has_value());

    daemon.pause();
    EXPECT_FALSE(connection.sources().has_value()) << "a hung server answers nothing within the deadline";
    daemon.resume();

    daemon.stop();
    EXPECT_FALSE(connection.sinks().has_value());
    EXPECT_FALSE(connection.reachable());
    daemon.start();
    EXPECT_TRUE(eventually([&] { return connection.sinks().has_value(); })) << "made again once the server is back";
    daemon.stop();
}

TEST(PulseConnectionTest, AHandshakeTheServerHasNotFinishedGoesOnAtTheNextRequestInsteadOfStartingAgain) {
    PrivateServer daemon;
    ASSERT_FALSE(daemon.folder().empty());
    const auto socket = daemon.socket();
    PulseConnection connection("Ferlune test", daemon.address());
    ASSERT_TRUE(eventually([&] { return pactl::run("-s " + daemon.address() + " info").has_value(); }))
        << "pulseaudio did not start";

    // The server's ends of its socket: the one it listens on, one per client it serves, and one per connection
    // waiting to be taken (also after the client gave up on it).
    const auto serverEnds = [&] {
        std::ifstream table("/proc/net/unix");
        int count = 0;
        for (std::string line; std::getline(table, line);) {
            count += line.ends_with(" " + socket.string()) ? 1 : 0;
        }
        return count;
    };

    // A loaded server takes longer over a new client's handshake than one request waits; a stopped one never
    // finishes it. Every request ends at its deadline, and each goes on with the handshake the first began.
    daemon.pause();
    const int before = serverEnds();
    for (int request = 0; request < 3; ++request) {
        EXPECT_FALSE(connection.sources().has_value());
        EXPECT_EQ(connection.reach(), PulseConnection::Reach::noAnswer);
    }
    EXPECT_EQ(serverEnds() - before, 1) << "one handshake, not one per request";
    daemon.resume();
    EXPECT_TRUE(eventually([&] { return connection.sources().has_value(); }));
    EXPECT_EQ(connection.reach(), PulseConnection::Reach::answered);
    daemon.stop();
}

TEST(PulseConnectionTest, AChangeSentToAHungServerIsAwaitedOnlyWhereItsAnswerIsAskedFor) {
    PrivateServer daemon;
    ASSERT_FALSE(daemon.folder().empty());
    PulseConnection connection("Ferlune test", daemon.address());
    ASSERT_TRUE(eventually([&] { return connection.reachable(); })) << "pulseaudio did not start";
    ASSERT_TRUE(pactl::run("-s " + daemon.address() + " load-module module-null-sink sink_name=ferlune_sent_out"));
    const auto sink = connection.sink("ferlune_sent_out");
    ASSERT_TRUE(sink.has_value());
    const std::vector<std::uint32_t> half(sink->volume.size(), PulseConnection::fullVolume / 2);

    // Sent while the server hangs: the sending returns having waited for nothing, and only the one who asks for
    // the answer waits, up to the deadline.
    daemon.pause();
    EXPECT_TRUE(connection.sendSinkVolumeAndMute(sink->index, half, true));
    EXPECT_EQ(connection.reach(), PulseConnection::Reach::answered) << "nothing was waited for yet";
    EXPECT_FALSE(connection.sendSinkVolumeAndMute(sink->index, half, false)) << "the first is still unanswered";
    EXPECT_FALSE(connection.confirmSent());
    EXPECT_EQ(connection.reach(), PulseConnection::Reach::noAnswer);
    EXPECT_FALSE(connection.confirmSent()) << "nothing more to await";
    daemon.resume();
    // The server takes the change once it runs again; the connection goes on as before.
    EXPECT_TRUE(eventually([&] {
        const auto now = connection.sink("ferlune_sent_out");
        return now && now->muted && now->volume == half;
    }));
    EXPECT_TRUE(connection.sendSinkVolumeAndMute(sink->index, sink->volume, false));
    EXPECT_TRUE(connection.confirmSent());
    EXPECT_EQ(connection.sink("ferlune_sent_out")->volume, sink->volume);
    daemon.stop();
}

TEST(PulseServerStateTest, AServerWithoutOutputsOneThatHangsAndOneThatIsGoneAreToldApart) {
    PrivateServer daemon;
    ASSERT_FALSE(daemon.folder().empty());
    PulseConnection connection("Ferlune test", daemon.address());
    ASSERT_TRUE(eventually([&] { return connection.reachable(); })) << "pulseaudio did not start";
    PulseSoundServer server(connection);
    PulseOutputVolume volume(connection);
    SimRecordStore defaults;
    AudioDevices devices(server, defaults, nullptr, ::getpid());
    const auto onServer = [&](const std::string& command) {
        return pactl::run("-s " + daemon.address() + " " + command);
    };

    // Started without a single output, as with every sink unloaded.
    EXPECT_FALSE(volume.state().has_value());
    EXPECT_EQ(volume.serverState(), SoundServerState::noOutput);
    EXPECT_EQ(devices.switchToNextOutput().outcome, AudioDevices::SwitchOutcome::noOutput);
    EXPECT_EQ(devices.serverState(), SoundServerState::noOutput);

    ASSERT_TRUE(onServer("load-module module-null-sink sink_name=ferlune_state_out").has_value());
    ASSERT_TRUE(eventually([&] { return volume.state().has_value(); }));
    EXPECT_EQ(server.state(), SoundServerState::ready);
    ASSERT_TRUE(onServer("unload-module module-null-sink").has_value());
    EXPECT_TRUE(eventually([&] { return server.state() == SoundServerState::noOutput; }));

    // Hung: the connection made before and one made now both find it silent, not gone.
    daemon.pause();
    EXPECT_FALSE(volume.setLevel(0.5));
    EXPECT_EQ(volume.serverState(), SoundServerState::notAnswering);
    EXPECT_EQ(devices.switchToNextOutput().outcome, AudioDevices::SwitchOutcome::noOutput);
    EXPECT_EQ(devices.serverState(), SoundServerState::notAnswering);
    PulseConnection fresh("Ferlune test", daemon.address());
    EXPECT_EQ(PulseSoundServer(fresh).state(), SoundServerState::notAnswering);
    daemon.resume();
    EXPECT_EQ(server.state(), SoundServerState::noOutput) << "answering again";
    EXPECT_EQ(PulseSoundServer(fresh).state(), SoundServerState::noOutput);

    daemon.stop();
    EXPECT_FALSE(volume.setLevel(0.5));
    EXPECT_EQ(volume.serverState(), SoundServerState::noServer);
    EXPECT_EQ(server.state(), SoundServerState::noServer);
    EXPECT_EQ(devices.serverState(), SoundServerState::noServer);
}

TEST(PulseWatchTest, AWatchThatWaitsLongBetweenTriesHearsAServerAtOnceWhenItsSocketAppears) {
    // The socket in its folder, and in a folder the server's start makes (as "pulse" in the runtime folder).
    for (const bool folderMadeLater : {false, true}) {
        const ServerFolder scratch;
        ASSERT_FALSE(scratch.path().empty());
        const std::filesystem::path& root = scratch.path();
        const std::filesystem::path folder = folderMadeLater ? root / "pulse" : root;
        // A minute between tries: only the socket's appearance can bring the watch in within the test.
        PulseWatch watch("Ferlune test", "unix:" + (folder / "native").string(), Backoff(60, 60));
        std::atomic<int> connected{0};
        watch.add([&](const PulseWatch::Event& event) {
            if (event.kind == PulseWatch::Event::Kind::connected) {
                ++connected;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_FALSE(watch.listening());
        std::filesystem::create_directories(folder);
        PrivateServer daemon(folder);
        EXPECT_TRUE(eventually([&] { return watch.listening(); })) << "folder made later: " << folderMadeLater;
        EXPECT_EQ(connected.load(), 1);

        // Gone and back: heard again at once, however long the tries before were apart.
        daemon.stop();
        EXPECT_TRUE(eventually([&] { return !watch.listening(); }));
        daemon.start();
        EXPECT_TRUE(eventually([&] { return watch.listening(); })) << "folder made later: " << folderMadeLater;
        daemon.stop();
    }
}

TEST(PulseConnectionTest, AConnectionWithASlowListDeadlineWaitsForAServerThatListsSlowly) {
    PrivateServer daemon(std::vector<std::string>{"module-stream-restore"});
    ASSERT_FALSE(daemon.folder().empty());
    PulseConnection patient("Ferlune test", daemon.address(), PulseConnection::slowListTimeout);
    PulseConnection hasty("Ferlune test", daemon.address());
    ASSERT_TRUE(eventually([&] { return patient.reachable() && hasty.reachable(); })) << "pulseaudio did not start";

    // The server answers only after a second, as a loaded one lists a crowd of streams.
    const auto slowly = [&](PulseConnection& connection, const std::function<bool(PulseConnection&)>& list) {
        daemon.pause();
        std::thread resume([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            daemon.resume();
        });
        const bool listed = list(connection);
        resume.join();
        return listed;
    };
    // The streams, and the server's memory of their levels, which per-application volume reads before it lowers
    // a stream: missed, the lowered level would be put back into the memory in place of the user's.
    const std::pair<const char*, std::function<bool(PulseConnection&)>> lists[] = {
        {"streams", [](PulseConnection& c) { return c.sinkInputs().has_value(); }},
        {"stream memory", [](PulseConnection& c) { return c.restoreEntries().has_value(); }},
        {"server name", [](PulseConnection& c) { return c.serverInfo().has_value(); }},
    };
    for (const auto& [what, list] : lists) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(slowly(patient, list));
        EXPECT_FALSE(slowly(hasty, list));
    }
    daemon.stop();
}

} // namespace
} // namespace ferlune
