// The panel's volume card over the real per-application volume, against the test command's sound server.
#include "UI/Panel/AppVolumeCard.h"

#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Support/ChildProcess.h"
#include "Support/Pactl.h"
#include "Support/RequireService.h"
#include "UI/ViewTestSupport.h"

#include <QLabel>
#include <QSlider>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

namespace ferlune {
namespace {

const std::string radio = "org.example.Radio";

// The real service, with the volume changes asked of it counted.
class CountedAppVolume final : public AppVolume {
public:
    // Copies the real service's current levels, then mirrors each later change into this object's
    // own volumes. The card therefore reads the same levels as the real service, while the
    // subscription stays in mirror_.
    explicit CountedAppVolume(AppVolume& real)
        : real_(real), mirror_(real.volumes.subscribe([this](const auto& levels) { volumes.set(levels); })) {
        volumes.set(real.volumes.value());
    }
    std::optional<Result> step(const std::optional<RunningApp>& app, bool up, bool fine) override {
        return real_.step(app, up, fine);
    }
    void resetAll() override { real_.resetAll(); }
    SoundServerState serverState() const override { return real_.serverState(); }
    void players(std::function<void(std::vector<Player>)> answer) override {
        // Counted before forwarding, so a test sees that a refresh asked for a listing even before
        // its answer has come back.
        ++listings;
        real_.players(std::move(answer));
    }
    void set(double level, const std::string& bundleID, std::function<void(bool)> answer) override {
        // Bumped for each change the card sends. The tests compare it before and after a listing
        // or refresh to show that neither sends a volume change.
        ++sets;
        real_.set(level, bundleID, std::move(answer));
    }

    int listings = 0;
    int sets = 0;

private:
    // Not owned. TearDown resets counted before real, so the wrapped service outlives this
    // wrapper.
    AppVolume& real_;
    Subscription mirror_;
};

class AppVolumeCardPulseTest : public ViewTest {
protected:
    // Skips the test unless a sound server answers. It then loads a null sink and plays /dev/zero
    // tagged with the radio identifier, so a real stream sits at 100 before the service is built
    // over it.
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
        sink = std::make_unique<pactl::NullSink>("ferlune_volume_card_test");
        ASSERT_TRUE(sink->loaded());
        player = std::make_unique<ChildProcess>(
            std::vector<std::string>{"paplay", "--raw", "--property=application.id=" + radio, "/dev/zero"});
        // PipeWire lists a stream a moment before its session manager links it to the sink.
        ASSERT_TRUE(eventually([] { return pactl::levelsOf(radio) == std::vector<int>{100}; }));
        real = std::make_unique<ServerAppVolume>(
            server, records, audio, main,
            ServerAppVolume::Desktop{.match =
                                         [](const std::string& id) {
                                             // Each identifier is matched to itself with empty
                                             // further fields.
                                             return ServerAppVolume::AppMatch{id, {}, {}};
                                         }},
            ::getpid());
        // Lets the service's first requests and answers run, so its volumes are filled in before
        // CountedAppVolume copies them in its constructor.
        settle();
        counted = std::make_unique<CountedAppVolume>(*real);
    }

    // The order matters. The card goes first because it refers to counted, and counted goes before
    // the real service it wraps. restoreNow is called while real still exists, and the player
    // stops last.
    void TearDown() override {
        card.reset();
        counted.reset();
        if (real) {
            real->restoreNow();
        }
        real.reset();
        player.reset();
    }

    // Runs the server requests and their answers on the main queue; the refresh timer does not fire.
    void settle() {
        // Four rounds let a request queued on audio produce an answer on main, which may queue a
        // further request. Qt events are drained in each round.
        for (int i = 0; i < 4; ++i) {
            audio.runPending();
            main.runPending();
            drainEvents();
        }
    }

    // Settles until `condition` holds, or about five seconds have passed.
    bool eventually(const std::function<bool()>& condition) {
        // One hundred tries with 50 ms sleeps give about five seconds. The check after the loop
        // catches a condition that came true during the last sleep.
        for (int i = 0; i < 100; ++i) {
            settle();
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return condition();
    }

    std::unique_ptr<pactl::NullSink> sink;
    std::unique_ptr<ChildProcess> player;
    // Declared before the services and widgets, so C++ destroys the connection and server after
    // real, counted and card.
    PulseConnection connection{"Ferlune test"};
    PulseSoundServer server{connection};
    SimRecordStore records;
    // Nothing queued on these two schedulers runs until a test runs it, so every request and
    // answer happens at a point the test chooses.
    ManualScheduler audio;
    ManualScheduler main;
    std::unique_ptr<ServerAppVolume> real;
    std::unique_ptr<CountedAppVolume> counted;
    std::unique_ptr<AppVolumeCard> card;
};

TEST_F(AppVolumeCardPulseTest, APlayingStreamGetsARowWhoseSliderSetsItsVolume) {
    card = std::make_unique<AppVolumeCard>(*counted, main, nullptr);
    card->show();
    ASSERT_TRUE(eventually([&] { return card->slider(radio) != nullptr; })) << "the playing stream shows a row";
    QSlider* slider = card->slider(radio);
    // A stream at full volume sits at sliderScale and reads 100%. Building the row only lists
    // players, so no set has been sent.
    EXPECT_EQ(slider->value(), AppVolumeCard::sliderScale);
    EXPECT_EQ(card->percent(radio)->text(), "100%");
    EXPECT_EQ(counted->sets, 0) << "listing never changes a volume";

    // A drag to 40 %.
    slider->setSliderDown(true);
    // The move is made while the slider is held. The single set counted after release shows that
    // the change went out once and that the release sends no second one.
    slider->setSliderPosition(AppVolumeCard::sliderScale * 4 / 10);
    slider->setSliderDown(false);
    EXPECT_EQ(counted->sets, 1);
    // The server applies the change asynchronously, so pactl is polled until it reports 40.
    EXPECT_TRUE(eventually([] { return pactl::levelsOf(radio) == std::vector<int>{40}; }))
        << "pactl reports the new level";
    EXPECT_EQ(card->percent(radio)->text(), "40%");
}

TEST_F(AppVolumeCardPulseTest, ARefreshWhileTheSliderIsHeldMakesNoCallAndKeepsTheRow) {
    card = std::make_unique<AppVolumeCard>(*counted, main, nullptr);
    card->show();
    ASSERT_TRUE(eventually([&] { return card->slider(radio) != nullptr; }));
    // Kept so the test can later show that a refresh did not replace this slider object.
    QSlider* held = card->slider(radio);
    held->setSliderDown(true);
    held->setSliderPosition(AppVolumeCard::sliderScale * 7 / 10);
    // Still held, yet the level already reached the server: a move during a drag sends its set
    // without waiting for release.
    ASSERT_TRUE(eventually([] { return pactl::levelsOf(radio) == std::vector<int>{70}; }));
    const int setsSoFar = counted->sets;
    const int listingsSoFar = counted->listings;

    // The finger moves on without the slider reporting it yet; then the two-second refresh comes.
    {
        // QSignalBlocker silences the slider for this scope, so the move to 60 % reaches neither
        // the card nor the service, like a finger motion not yet reported.
        const QSignalBlocker quiet(held);
        held->setSliderPosition(AppVolumeCard::sliderScale * 6 / 10);
    }
    // Advancing main by refreshInterval fires the card's refresh timer, which asks the service for
    // a new listing while the slider is still held.
    main.advance(AppVolumeCard::refreshInterval);
    ASSERT_TRUE(eventually([&] { return counted->listings > listingsSoFar; })) << "the refresh keeps its pace";
    settle();
    EXPECT_EQ(counted->sets, setsSoFar) << "a refresh never sets a volume";
    EXPECT_EQ(card->slider(radio), held) << "the row under the finger keeps its slider";
    EXPECT_EQ(held->sliderPosition(), AppVolumeCard::sliderScale * 6 / 10) << "and the value under the finger";
    // Still 70, because the blocked move to 60 never sent a set.
    EXPECT_EQ(pactl::levelsOf(radio), std::vector<int>{70}) << "the server keeps what the drag last set";
    held->setSliderDown(false);
}

} // namespace
} // namespace ferlune
