#pragma once

#include "CompositorFrontApplication.h"
#include "Platform/Concurrency/Lifetime.h"
#include "Platform/Desktop/Desktops.h"
#include "Platform/Desktop/Windows.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class Executor;
class KWinScripting;

// KDE Plasma's windows and desktops through scripts run inside KWin. A watcher script tells the application in
// front and the desktops as they change; the window commands read the windows and move them with one script each.
//
// The desktop is used from two threads: the main thread's calls never wait for KWin and answer from what the
// watcher and the last reading said, the window commands' queue (waiting()) waits for KWin's answer.
class KWinDesktop final : public Desktops {
public:
    // A view of the windows. `waits`: each read asks KWin and waits for it (the windows queue only); otherwise
    // reads answer from the last snapshot, and changes are sent without waiting.
    class View final : public Windows {
    public:
        View(KWinDesktop& desktop, bool waits) : desktop_(desktop), waits_(waits) {}
        std::vector<Id> list() override;
        std::optional<Id> active() override;
        std::optional<std::int64_t> ownerPid(Id window) override;
        bool isNormal(Id window) override;
        std::optional<int> desktop(Id window) override;
        std::optional<Rect> frame(Id window) override;
        State state(Id window) override;
        bool moveResize(Id window, Rect frame) override;
        bool maximize(Id window) override;
        bool activate(Id window) override;
        bool iconify(Id window) override;
        std::optional<bool> showingDesktop() override;
        bool setShowingDesktop(bool showing) override;
        std::vector<Screen> screens() override;

    private:
        KWinDesktop& desktop_;
        bool waits_;
    };

    struct WindowFacts {
        std::string id;
        std::int64_t pid = 0;
        bool normal = false;
        std::optional<int> desktop;
        Rect frame;
        Windows::State state;
    };
    struct Snapshot {
        std::optional<std::string> active;
        std::vector<WindowFacts> windows;
        std::vector<Windows::Screen> screens;
        std::optional<bool> showingDesktop;
    };
    // What the watcher says at each change.
    struct Report {
        std::optional<CompositorFrontApplication::Window> front;
        std::optional<int> current;
        int count = 0;
    };

    // `front` must outlive the desktop; the watcher's reports reach it on `main`.
    KWinDesktop(std::unique_ptr<KWinScripting> scripting, CompositorFrontApplication& front, Executor& main);
    ~KWinDesktop() override;

    Windows& windows() { return mainView_; }
    Windows& waiting() { return waitingView_; }

    bool step(bool next) override;
    std::optional<int> current() override { return report_.current; }
    int count() override { return report_.count; }
    bool switchTo(int index) override;

    // The scripts' bodies and what they answer, for the tests.
    static const char* watcherScript();
    static const char* snapshotScript();
    static std::optional<Report> parseReport(const std::string& text);
    static std::optional<Snapshot> parseSnapshot(const std::string& text);

private:
    friend class View;
    // Reads the windows now (waiting) or starts a reading (not waiting); the snapshot as it stands after that.
    Snapshot snapshot(bool wait);
    const WindowFacts* find(const Snapshot& shot, Windows::Id window) const;
    Windows::Id idOf(const std::string& internalId);
    std::optional<std::string> internalIdOf(Windows::Id window);
    // Runs a command on window `id`; its answer when waiting.
    std::optional<std::string> command(const std::string& body, bool wait);

    std::unique_ptr<KWinScripting> scripting_;
    CompositorFrontApplication& front_;
    Executor& main_;
    View mainView_{*this, false};
    View waitingView_{*this, true};
    // Main thread.
    Report report_;
    // Any thread.
    std::mutex mutex_;
    Snapshot last_;
    std::map<std::string, Windows::Id> ids_;
    std::map<Windows::Id, std::string> internalIds_;
    Windows::Id nextId_ = 1;
    Lifetime lifetime_;
};

} // namespace ferlune
