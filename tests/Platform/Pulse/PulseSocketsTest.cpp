#include "Platform/Pulse/PulseSockets.h"

#include <gtest/gtest.h>

#include <map>

namespace ferlune {
namespace {

using Paths = std::vector<std::filesystem::path>;

TEST(PulseSocketsTest, TheSocketsAreTheUnixAddressesGivenOrTheRuntimeFoldersDefault) {
    const struct {
        const char* what;
        std::optional<std::string> server;
        std::map<std::string, std::string> environment;
        Paths expected;
    } cases[] = {
        {"an address given", "unix:/run/a/native", {{"PULSE_SERVER", "unix:/run/b/native"}}, {"/run/a/native"}},
        {"PULSE_SERVER", std::nullopt, {{"PULSE_SERVER", "unix:/run/b/native"}}, {"/run/b/native"}},
        {"a list with a bare path, a machine's and a network address",
         std::nullopt,
         {{"PULSE_SERVER", "{0123abcd}unix:/run/c/native /run/d/native tcp:host:4713 host"}},
         {"/run/c/native", "/run/d/native"}},
        {"only a network address", "tcp:localhost", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {}},
        {"the runtime folder", std::nullopt, {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {"/run/user/1000/pulse/native"}},
        {"PULSE_RUNTIME_PATH first",
         std::nullopt,
         {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"PULSE_RUNTIME_PATH", "/tmp/p"}},
         {"/tmp/p/native"}},
        {"nothing known", std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        const auto environment = [&](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            return found != c.environment.end() ? std::optional<std::string>(found->second) : std::nullopt;
        };
        EXPECT_EQ(pulse::serverSockets(c.server, environment), c.expected) << c.what;
    }
}

} // namespace
} // namespace ferlune
