#pragma once

#include "Platform/Concurrency/Published.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ferlune {

// Whether Ferlune opens at login: an XDG autostart entry, `$XDG_CONFIG_HOME/autostart/org.ferlune.Ferlune.desktop`,
// that starts this executable. Main thread only.
class LoginItem {
public:
    enum class State {
        enabled,
        disabled,
        // Kept for the views' sake; an autostart entry never waits for anyone's approval.
        needsApproval,
        // This executable's path cannot be written into a desktop entry.
        unavailable,
    };

    // `log` receives the one line written when a change fails (the standard error by default).
    LoginItem(std::filesystem::path autostartFile, std::filesystem::path executable,
              std::function<void(const std::string&)> log = {});

    Published<State> state{State::disabled};

    // Reads the entry's state now.
    void refresh();
    // Writes (true) or removes (false) the entry, then refreshes.
    void set(bool enabled);

    // `$XDG_CONFIG_HOME/autostart/org.ferlune.Ferlune.desktop`.
    static std::filesystem::path defaultFile();
    // The Exec= value that runs `executable` with no arguments, quoted and escaped by the Desktop Entry rules;
    // none for a path those rules cannot carry (relative, not UTF-8, or holding control characters).
    static std::optional<std::string> execValue(const std::filesystem::path& executable);

private:
    std::filesystem::path file_;
    std::filesystem::path executable_;
    std::function<void(const std::string&)> log_;
};

} // namespace ferlune
