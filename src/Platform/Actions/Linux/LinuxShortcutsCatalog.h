#pragma once

#include "Platform/Actions/ShortcutsCatalog.h"

#include <filesystem>

namespace ferlune {

class Executor;

// The user's shortcuts are the executable files in one folder ($XDG_CONFIG_HOME/Ferlune/shortcuts), named as
// they are. Running one executes that file itself, without a shell or arguments, detached from the program.
class LinuxShortcutsCatalog final : public ShortcutsCatalog {
public:
    // `worker` reads the folder and starts the programs; `main` receives the list.
    LinuxShortcutsCatalog(std::filesystem::path folder, Executor& worker, Executor& main);

    // $XDG_CONFIG_HOME/Ferlune/shortcuts, or ~/.config/Ferlune/shortcuts.
    static std::filesystem::path defaultFolder();

    void list(Completion completion) override;
    void run(const std::string& name) override;

    // The names in the folder, sorted: executable files (or links to them) only, hidden ones and names with a
    // line break skipped. On the calling thread.
    std::vector<std::string> names() const;
    // Whether `name` may run: a plain file name (no folder part, not hidden, no line break) of an executable
    // file in the folder. Names come from settings files that may have been imported from elsewhere.
    bool isRunnable(const std::string& name) const;
    // Starts the shortcut on the calling thread; false when it is not runnable or did not start.
    bool start(const std::string& name) const;

private:
    std::filesystem::path folder_;
    Executor& worker_;
    Executor& main_;
};

} // namespace ferlune
