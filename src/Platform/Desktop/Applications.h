#pragma once

#include "RunningApp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The desktop's applications: which application a process belongs to, which run, which are installed, and
// starting them. An application is known by its desktop entry. Main thread.
class Applications {
public:
    struct Installed {
        // The desktop-file id without ".desktop".
        std::string id;
        // The desktop entry's file.
        std::string path;
        // Name=, in the user's language when the entry has it.
        std::string name;
        // Icon=: an icon name or a file path; empty when the entry has none.
        std::string icon;

        friend bool operator==(const Installed&, const Installed&) = default;
    };

    virtual ~Applications() = default;

    // The application of a process: its desktop entry found from the process's windows or its program. None when
    // the process does not exist; an application without a desktop entry has its pid only.
    virtual std::optional<RunningApp> application(std::int64_t pid) = 0;
    // The applications that own a managed window, oldest window first: one per process and desktop entry, as one
    // process may run several applications, each with windows of its own.
    virtual std::vector<RunningApp> running() = 0;
    // The application `window` belongs to: the desktop entry it matches best, else its process. None for a window
    // the window manager does not list, or one that says neither.
    virtual std::optional<RunningApp> ofWindow(std::uint64_t window) = 0;
    // The desktop entries shown in application menus.
    virtual std::vector<Installed> installed() = 0;
    // Starts the application of the desktop entry at `entryPath` as its Exec= line says, never through a shell.
    // False when the entry cannot be read or the program cannot be started.
    virtual bool launch(const std::string& entryPath) = 0;
    // Hands a URL (a web address, a document's file URL) to the desktop's default handler; nothing is executed.
    virtual bool open(const std::string& url) = 0;
};

} // namespace ferlune
