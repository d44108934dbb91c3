/*
 * Works out the local socket paths libpulse would try, so that the watch can wait for one to
 * appear. An explicit server list, or else PULSE_SERVER, is split on whitespace and cut down to
 * absolute Unix paths. Only when neither is set, or the one chosen is empty, does the runtime
 * folder's default apply. The environment is a parameter, so callers can supply their own lookup.
 */
#include "PulseSockets.h"

#include <cstdlib>
#include <sstream>

namespace ferlune::pulse {

std::vector<std::filesystem::path> serverSockets(const std::optional<std::string>& server,
                                                 const Environment& environment) {
    std::vector<std::filesystem::path> sockets;
    // An explicit server wins even when PULSE_SERVER is set; an empty string, from either, falls
    // through to the runtime defaults below.
    const std::optional<std::string> addresses = server ? server : environment("PULSE_SERVER");
    if (addresses && !addresses->empty()) {
        std::istringstream list(*addresses);
        std::string address;
        while (list >> address) {
            // "{machine id}address" limits an address to one machine.
            if (address.starts_with('{')) {
                // With no closing brace nothing is left, so the address is dropped. Example:
                // "{abc}unix:/run/p/native" becomes "unix:/run/p/native", then "/run/p/native".
                const auto end = address.find('}');
                address = end == std::string::npos ? std::string() : address.substr(end + 1);
            }
            if (address.starts_with("unix:")) {
                address.erase(0, 5);
            }
            // Anything not absolute after the prefix, such as "tcp:host", has no socket file and
            // is skipped.
            if (address.starts_with('/')) {
                sockets.emplace_back(address);
            }
        }
        // This returns even when no Unix path was found, so a list of only network addresses never
        // falls back to the local default.
        return sockets;
    }
    // PULSE_RUNTIME_PATH takes precedence over XDG_RUNTIME_DIR; with neither set, the list is
    // empty.
    if (const auto runtime = environment("PULSE_RUNTIME_PATH"); runtime && !runtime->empty()) {
        sockets.push_back(std::filesystem::path(*runtime) / "native");
    } else if (const auto user = environment("XDG_RUNTIME_DIR"); user && !user->empty()) {
        sockets.push_back(std::filesystem::path(*user) / "pulse" / "native");
    }
    return sockets;
}

std::vector<std::filesystem::path> serverSockets(const std::optional<std::string>& server) {
    return serverSockets(server, [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    });
}

} // namespace ferlune::pulse
