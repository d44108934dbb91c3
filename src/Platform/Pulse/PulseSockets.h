#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// Where the sound server's local socket is, so that its appearance can be watched for.
namespace pulse {

// Reads one environment variable; none when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The Unix sockets libpulse tries for `server` (an address list such as "unix:/run/user/1000/pulse/native"), or
// for PULSE_SERVER when none is given, or else the default socket in the runtime folder
// ($PULSE_RUNTIME_PATH/native, $XDG_RUNTIME_DIR/pulse/native). Network addresses have no socket file and are left
// out.
std::vector<std::filesystem::path> serverSockets(const std::optional<std::string>& server,
                                                 const Environment& environment);
// The same for this process's environment.
std::vector<std::filesystem::path> serverSockets(const std::optional<std::string>& server);

} // namespace pulse
} // namespace ferlune
