#pragma once

#include "Platform/Desktop/RunningApp.h"

#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// An installed application: a desktop entry of Type=Application that is neither NoDisplay nor Hidden.
struct InstalledApp {
    std::string id;   // the desktop-file id without ".desktop": the bundle identifier
    std::string path; // the desktop entry's file
    std::string name; // Name= in the user's language, else the id
    std::string icon; // Icon=: a theme name or an absolute path
    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

// The desktop's applications: what is installed, what runs, and the default file manager. Main thread.
class Applications {
public:
    virtual ~Applications() = default;
    // In the order of the desktop-entry index; an id found in an earlier folder hides later ones.
    virtual std::vector<InstalledApp> installed() = 0;
    // The applications that own managed windows, one per process.
    virtual std::vector<RunningApp> running() = 0;
    // The desktop-file id of the default file manager (the handler of folders), if any.
    virtual std::optional<std::string> fileManager() = 0;

    // The installed application with that id, if any.
    std::optional<InstalledApp> find(const std::string& id) {
        for (InstalledApp& app : installed()) {
            if (app.id == id) {
                return std::move(app);
            }
        }
        return std::nullopt;
    }
};

} // namespace ferlune
