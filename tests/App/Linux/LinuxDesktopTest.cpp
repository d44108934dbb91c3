#include "App/Linux/LinuxDesktop.h"

#include "App/DeferredOverlays.h"
#include "GestureCore/ActionConfig.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Audio/OutputVolume.h"
#include "Platform/Clipboard/Sim/SimClipWheelView.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Keys/KeyboardOutput.h"
#include "Platform/Overlays/Sim/SimAppStripView.h"
#include "Platform/Overlays/Sim/SimHudView.h"
#include "Support/RequireService.h"
#include "Support/ScopedVariable.h"
#include "Support/TempFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace ferlune {
namespace {

// Counts the tasks a queue is given and hands them on.
class CountingExecutor final : public Executor {
public:
    explicit CountingExecutor(Executor& inner) : inner_(inner) {}
    void async(Task task) override {
        ++tasks;
        inner_.async(std::move(task));
    }
    void sync(Task task) override {
        ++tasks;
        inner_.sync(std::move(task));
    }
    DelayedTask after(double seconds, Task task) override {
        ++tasks;
        return inner_.after(seconds, std::move(task));
    }
    bool isCurrent() const override { return inner_.isCurrent(); }

    int tasks = 0;

private:
    Executor& inner_;
};

class CountingKeyboard final : public KeyboardOutput {
public:
    explicit CountingKeyboard(KeyboardOutput& inner) : inner_(inner) {}
    bool postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) override {
        ++posted;
        return inner_.postKey(keyCode, flags, down);
    }

    int posted = 0;

private:
    KeyboardOutput& inner_;
};

class Instruments final : public LinuxDesktop::Instruments {
public:
    Queues queues(Queues real) override {
        main.emplace(real.main);
        audio.emplace(real.audio);
        return real.withStepQueues(*main, real.touch, *audio);
    }
    KeyboardOutput& keyboard(KeyboardOutput& real) override { return keys.emplace(real); }
    OutputVolume& outputVolume(OutputVolume& real) override {
        volumeSeen = true;
        return real;
    }
    HudView& hudView(DeferredOverlays&) override { return hud; }

    std::optional<CountingExecutor> main;
    std::optional<CountingExecutor> audio;
    std::optional<CountingKeyboard> keys;
    bool volumeSeen = false;
    SimHudView hud;
};

class LinuxDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr,
                                "X server");
        desktop = LinuxDesktop::connect();
        ASSERT_NE(desktop, nullptr);
    }
    void TearDown() override {
        if (desktop) {
            desktop->finishQueuedWork();
            desktop->releaseXTestHolds();
        }
    }

    std::unique_ptr<LinuxDesktop> desktop;
};

// A benchmark's instruments sit between every service and the desktop: what the bags hand out, and what the
// backends made inside the root (the desktop shell's keys, the media keys' queues) use.
TEST_F(LinuxDesktopTest, InstrumentsStandBetweenEveryServiceAndTheDesktop) {
    // GNOME's overview is a key, which the test can count; it is posted where GNOME's Shell, which takes it, is
    // installed: a stand-in here.
    const TempFolder programs;
    TempFolder::write(programs / "gnome-shell", "#!/bin/sh\n");
    std::filesystem::permissions(programs / "gnome-shell", std::filesystem::perms::owner_all);
    const char* const path = std::getenv("PATH");
    const ScopedVariable withShell("PATH", (programs.path().string() + ":" + (path != nullptr ? path : "")).c_str());
    const char* const current = std::getenv("XDG_CURRENT_DESKTOP");
    const std::optional<std::string> saved = current != nullptr ? std::optional<std::string>(current) : std::nullopt;
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    Instruments instruments;
    const auto problem = desktop->open({.instruments = &instruments});
    if (saved) {
        ::setenv("XDG_CURRENT_DESKTOP", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CURRENT_DESKTOP");
    }
    ASSERT_EQ(problem, std::nullopt);
    EXPECT_TRUE(instruments.volumeSeen);

    const ActionRunner::Backends runner = desktop->runnerBackends();
    EXPECT_EQ(&runner.queues.main, &*instruments.main);
    EXPECT_EQ(&runner.queues.audio, &*instruments.audio);
    EXPECT_EQ(&runner.overlays.hud, &instruments.hud);
    const Coordinator::Backends coordinator = desktop->coordinatorBackends();
    EXPECT_EQ(&coordinator.main, &*instruments.main);
    EXPECT_EQ(&desktop->queues().main, &*instruments.main);

    {
        // The overview goes through the desktop shell, which posts its key itself.
        ActionRunner actions(runner);
        actions.fire(ActionConfig(ActionKind::missionControl), std::nullopt);
        EXPECT_GT(instruments.keys->posted, 0);
    }
    // The backends go while the instruments they were given are still there.
    TearDown();
    desktop.reset();
}

// A program without windows (the command-line tool) gives views of its own: the displays show on them, and no
// window is made.
TEST_F(LinuxDesktopTest, GivenViewsStandForTheDisplaysWindows) {
    SimHudView hud;
    SimAppStripView strip;
    SimClipWheelView wheel;
    ASSERT_EQ(desktop->open({.overlays = ActionRunner::Overlays{.hud = hud, .strip = strip, .wheel = wheel}}),
              std::nullopt);
    const ActionRunner::Backends runner = desktop->runnerBackends();
    EXPECT_EQ(&runner.overlays.hud, &hud);
    EXPECT_EQ(&runner.overlays.strip, &strip);
    EXPECT_EQ(&runner.overlays.wheel, &wheel);

    ActionRunner actions(runner);
    actions.hud().show("speaker.wave.2.fill", "Volume", 0.5);
    EXPECT_TRUE(hud.visible);
    EXPECT_EQ(hud.text, "Volume");
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "no display's window was made";
}

// A level kind whose control the root forgot would slide without effect.
TEST_F(LinuxDesktopTest, EveryLevelKindHasItsControl) {
    SimHudView hud;
    SimAppStripView strip;
    SimClipWheelView wheel;
    ASSERT_EQ(desktop->open({.overlays = ActionRunner::Overlays{.hud = hud, .strip = strip, .wheel = wheel}}),
              std::nullopt);
    const ActionRunner::Backends runner = desktop->runnerBackends();
    for (const ActionKind kind : allCases<ActionKind>()) {
        EXPECT_EQ(runner.sound.levels.find(kind) != nullptr, isLevel(kind)) << rawValue(kind);
    }
}

} // namespace
} // namespace ferlune
