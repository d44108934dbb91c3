#pragma once

#include <string_view>

namespace ferlune {

// The program's own reverse-DNS identifier: the name of its desktop entry, its autostart file and its
// single-instance lock and socket.
inline constexpr std::string_view appID = "org.ferlune.Ferlune";
inline constexpr std::string_view appVersion = FERLUNE_VERSION;

} // namespace ferlune
