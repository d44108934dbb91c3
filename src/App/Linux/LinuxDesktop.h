#pragma once

#include "App/AppDelegate.h"
#include "Core/AccessGaps.h"
#include "Core/Coordinator.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Concurrency/Queues.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class Clock;
class DeferredOverlays;
class HUD;
class InputDeviceMonitor;
class KeyboardOutput;
class OutputVolume;
class PollingQueue;
class ProgramQueues;
class XConnection;

// The program on the user's desktop: the X server and sound server connections, the program's queues and every
// real backend, made once and owned here. Entry points, tools and benchmarks ask it for the bags the coordinator,
// the action runner and the application delegate take, and never name a backend. Main thread.
//
// A new backend is a member of its Parts (LinuxDesktop.cpp), made in open() where its dependencies exist, and a
// field in the bag of the service that uses it, filled in the method that hands that bag out.
class LinuxDesktop {
public:
    // What a benchmark puts between the program and the desktop to time it. Each hook is handed the real piece as
    // it is made and returns the one the program is to use (the instrument's own, which must outlive the
    // desktop); the defaults put nothing in between.
    class Instruments {
    public:
        virtual ~Instruments() = default;
        virtual Queues queues(Queues real) { return real; }
        virtual KeyboardOutput& keyboard(KeyboardOutput& real) { return real; }
        virtual OutputVolume& outputVolume(OutputVolume& real) { return real; }
        virtual HudView& hudView(DeferredOverlays& windows);
    };

    struct Options {
        // Where the clipboard's favourites are kept; empty: nowhere.
        std::filesystem::path favouritesFile = {};
        // Views that stand for the on-screen displays, for a program without windows; none: the displays'
        // windows, made by their first use (or by warmOverlays()).
        std::optional<ActionRunner::Overlays> overlays = std::nullopt;
        Instruments* instruments = nullptr;
    };

    // Reaches the X server; none when DISPLAY is not set or the server cannot be reached. Before the application
    // object, which would abort without a display.
    static std::unique_ptr<LinuxDesktop> connect();
    ~LinuxDesktop();

    LinuxDesktop(const LinuxDesktop&) = delete;
    LinuxDesktop& operator=(const LinuxDesktop&) = delete;

    // The names of the user's shortcuts, read without a desktop.
    static std::vector<std::string> shortcutNames();

    // Whether keys and clicks can be posted (the X server's XTest extension).
    bool canPostInput() const;
    // Releases the buttons and keys a client pressed through XTest and left down (X keeps them when the client
    // dies); how many.
    int releaseXTestHolds();

    // Makes the queues and every backend; after the application object. Says what the X server lacks, or none.
    std::optional<std::string> open(Options options);

    // After open().
    Queues queues();
    // The touch queue itself, whose thread reads the trackpads (a replayed trackpad is read there too).
    PollingQueue& touchReader();
    const Clock& clock() const;
    ActionRunner::Backends runnerBackends();
    // What a tool puts in the runner's bag in place of the desktop's own pieces, to watch what they do; what is
    // left empty stays the desktop's.
    struct RunnerStandIns {
        DesktopShell* shell = nullptr;
        const ActionRunner::Queues* queues = nullptr;
    };
    ActionRunner::Backends runnerBackends(const RunnerStandIns& standIns);
    Coordinator::Backends coordinatorBackends();
    // The coordinator's bag around a runner's bag that replaces some of the desktop's backends with others.
    Coordinator::Backends coordinatorBackends(const ActionRunner::Backends& runner);
    AppDelegate::Desktop delegateDesktop();
    // What this desktop has of the facilities the program can tell are missing (the keyboard light), known once
    // at start.
    EnumSet<DesktopFacility> facilities() const;
    // What keeps every trackpad from being read or input from being posted (the permission monitor's check), and
    // what announces that the answer may have changed.
    std::function<AccessGaps()> permissionCheck();
    InputDeviceMonitor& permissionChanges();

    // The display the media keys show their levels on: the action runner's. None before the coordinator is made.
    void showLevelsOn(HUD* hud);
    // Makes the on-screen displays' windows now rather than at their first use (tests that look at them).
    void warmOverlays();
    // One line per service that could not be reached at start, with what will not work without it; said once, so
    // that later failures of single actions need no explanation of their own.
    void reportUnreachableServices() const;

    // At quit, before the delegate: no application is left quiet.
    void restoreAppVolumes();
    // At quit, after the coordinator's shutdown: the worker queues finish what is queued while the services that
    // work refers to are alive, and the media keys show no more levels.
    void finishQueuedWork();
    // Requests the audio queue's sound-server connection has made so far, each with its answer; for the benchmarks.
    std::uint64_t soundExchanges() const;

private:
    struct Parts;

    explicit LinuxDesktop(std::unique_ptr<XConnection> x);

    std::unique_ptr<XConnection> x_;
    // Made before the backends and gone after them: a worker queue runs what is still queued when it goes, and
    // that work refers to the backends.
    std::unique_ptr<ProgramQueues> own_;
    std::unique_ptr<Parts> parts_;
};

} // namespace ferlune
