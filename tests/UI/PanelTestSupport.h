#pragma once

#include "Core/CoordinatorHarness.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Core/UserDefaults.h"
#include "Platform/Audio/AppVolume.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Support/TempFolder.h"
#include "UI/ViewTestSupport.h"

#include <QApplication>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ferlune {

// Makes `window` the active window, so that its keyboard shortcuts answer.
inline void activate(QWidget& window) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
}

// The per-application volume service as the card sees it: who plays, what is lowered, and every change asked.
class FakeAppVolume final : public AppVolume {
public:
    std::optional<Result> step(const std::optional<RunningApp>&, bool, bool) override { return std::nullopt; }
    void resetAll() override {
        ++resets;
        volumes.set({});
    }
    SoundServerState serverState() const override { return serverMissing ? server : SoundServerState::ready; }
    void players(std::function<void(std::vector<Player>)> answer) override {
        ++listings;
        answer(playing);
    }
    void set(double level, const std::string& bundleID, std::function<void(bool)> answer) override {
        calls.emplace_back(bundleID, level);
        if (refuse) {
            answer(false);
            return;
        }
        auto levels = volumes.value();
        if (level >= fullLevel) {
            levels.erase(bundleID);
        } else {
            levels[bundleID] = level;
        }
        volumes.set(levels);
        answer(true);
    }
    void lower(const std::string& bundleID, double level) {
        auto levels = volumes.value();
        levels[bundleID] = level;
        volumes.set(levels);
    }

    std::vector<Player> playing;
    std::vector<std::pair<std::string, double>> calls;
    bool refuse = false;
    bool serverMissing = false;
    SoundServerState server = SoundServerState::noServer;
    int listings = 0;
    int resets = 0;
};

// The application's long-lived objects on the simulated desktop, as the tray panel, the badge and the windows
// see them: a coordinator, a settings store on a temporary file, a permission monitor and the user defaults.
// Every real settings change is counted, so a test can tell that showing a view wrote nothing.
class AppViewTest : public ViewTest {
protected:
    AppViewTest() {
        harness.start();
        writes = store.subscribe([this](const Settings&) { ++changes; });
    }

    Coordinator& coordinator() { return *harness.coordinator; }

    void change(const std::function<void(Settings&)>& edit) {
        Settings next = store.settings();
        edit(next);
        store.setSettings(std::move(next));
    }

    // The settings published again unchanged and the coordinator's values republished: what a refresh sees.
    void republishEverything() {
        Coordinator& c = coordinator();
        c.touchStatus.set(c.touchStatus.value());
        c.tapInstalled.set(c.tapInstalled.value());
        c.frontmostBundleID.set(c.frontmostBundleID.value());
        c.frontmostName.set(c.frontmostName.value());
        c.callPresetActive.set(c.callPresetActive.value());
        c.micMuted.set(c.micMuted.value());
        c.talking.set(c.talking.value());
        c.inCall.set(c.inCall.value());
        permission.trusted.set(permission.trusted.value());
        store.setSettings(store.settings());
    }

    CoordinatorHarness harness;
    ManualScheduler main{100};
    TempFolder folder;
    SettingsStore store{folder / "settings.json", main, main};
    bool trusted = true;
    PermissionMonitor permission{[this] { return trusted; }, main};
    MemoryUserDefaults defaults;
    int changes = 0;
    Subscription writes;
};

} // namespace ferlune
