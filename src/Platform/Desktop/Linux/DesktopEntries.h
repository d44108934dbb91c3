#pragma once

#include "DesktopEntryIndex.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class Executor;

// The one desktop-entry index of the program, shared by everything that asks which application a window is. It
// is read on the desktop-entries queue, never on the main thread, and read again when a file in the applications
// folders comes, goes or changes. Until the first reading is done the index is empty: a window found meanwhile has
// no entry, and the subscribers hear when the entries are there.
class DesktopEntries {
public:
    // `queue` reads the folders; `main` watches them and tells subscribers. Nothing is read before start().
    DesktopEntries(Executor& queue, Executor& main,
                   std::vector<std::filesystem::path> folders = DesktopEntryIndex::searchFolders());
    ~DesktopEntries();

    DesktopEntries(const DesktopEntries&) = delete;
    DesktopEntries& operator=(const DesktopEntries&) = delete;

    // Reads the folders on the queue and watches them from then on. Returns at once. Main thread.
    void start();
    // Reads the folders again (a change that comes while a reading waits joins it). Any thread.
    void refresh();

    // The index as last read; empty before the first reading is done. Any thread.
    std::shared_ptr<const DesktopEntryIndex> index() const;
    // Called on the main thread after every reading.
    void subscribe(std::function<void()> changed);

    // Remembers that process `pid` was started for the entry `id`: a window of it, or of a process below it, that
    // matches no entry by its own facts belongs to that one (a wrapper script's program). Any thread.
    void launched(std::int64_t pid, std::string id);
    // The entry process `pid` was started for, while it runs.
    std::optional<std::string> launchedAs(std::int64_t pid) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace ferlune
