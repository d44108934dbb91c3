#pragma once

#include "Platform/Desktop/DesktopShell.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ferlune {

// How each desktop opens its own views: a key press its default shortcuts bind, or one of its programs. The
// desktop is chosen by $XDG_CURRENT_DESKTOP; an unknown one has no way to any of them.
namespace DesktopShellTable {

struct Way {
    enum class Kind : std::uint8_t { nothing, key, program };

    Kind kind = Kind::nothing;
    // key: a settings key code and its modifier flags.
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    // program: the program's name, searched in $PATH, and its arguments.
    std::vector<std::string> program;
    // key: the desktop's programs that take the key, any one of which must be installed; a key that nothing takes
    // would be typed into the window in front.
    std::vector<std::string> takenBy = {};

    friend bool operator==(const Way&, const Way&) = default;
};

enum class Desktop : std::uint8_t { gnome, kde, xfce, generic };

// The first desktop of the colon-separated list in $XDG_CURRENT_DESKTOP that the table knows, else generic.
Desktop desktopFor(std::string_view currentDesktop);
Way wayFor(Desktop desktop, DesktopShell::Command command);

} // namespace DesktopShellTable

} // namespace ferlune
