#pragma once

#include "Platform/Audio/SoundServerState.h"
#include "Platform/Concurrency/Published.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class Coordinator;
class PermissionMonitor;
class SettingsStore;

// Who reports a problem; the panel lists them in this order.
enum class ProblemSource {
    permission,     // no access to the trackpad or to input posting
    session,        // what this (Wayland) session lacks while the edges work
    touch,          // the touch stream is not running
    touchCopy,      // a grabbed trackpad's copy stopped standing in for it (a Wayland session's pointer hold)
    pointerWatch,   // the event tap is not installed while the access is there
    soundServer,    // no sound server, one that does not answer, or one without an output
    settingsFile,   // settings cannot be saved
    settingsNotice, // the settings file was set aside or an outside edit kept as a copy, until dismissed
    favouritesFile, // the favourite clips cannot be read, saved or deleted
};

// Something that keeps Ferlune from working as the user set it up, for as long as it lasts.
struct Problem {
    std::string symbol = {};
    std::string text = {};
    // A second line in the secondary style; empty for none.
    std::string detail = {};
    // A button under the text when not empty.
    std::string actionTitle = {};
    std::function<void()> action = {};
    // Symbol and text in the warning colour; otherwise a semibold title with a plain symbol.
    bool warning = true;
};

// Every problem the panel shows, whatever reports it: each source reports its current problem, or none when it has
// gone, and the panel draws the published list. A new kind of problem is a case of ProblemSource and a report().
// Main thread only.
class ProblemList {
public:
    ProblemList() = default;
    ProblemList(const ProblemList&) = delete;
    ProblemList& operator=(const ProblemList&) = delete;

    // Replaces what `source` showed; none takes it off the list.
    void report(ProblemSource source, std::optional<Problem> problem);

    const std::vector<Problem>& problems() const { return list_.value(); }
    [[nodiscard]] Subscription subscribe(std::function<void(const std::vector<Problem>&)> observer) {
        return list_.subscribe(std::move(observer));
    }

    // What the sound server's state keeps from working; none while it is ready.
    static std::optional<Problem> soundServerProblem(SoundServerState state);

    // Keeps the list in step with the application's own sources: the access, the touch stream and the pointer
    // watch of the coordinator, and the saving of the settings. The subscriptions end with the list.
    void watch(Coordinator& coordinator, PermissionMonitor& permission, SettingsStore& store);

private:
    std::map<ProblemSource, Problem> bySource_;
    Published<std::vector<Problem>> list_;
    std::vector<Subscription> subscriptions_;
};

} // namespace ferlune
