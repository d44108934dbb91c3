#pragma once

#include <string>
#include <vector>

namespace ferlune::tool {

// Each subcommand takes the arguments after its own name and returns the process exit status:
// 0 on success, 2 for bad input (a message has been written to stderr).
int replayCommand(const std::vector<std::string>& args);
int settingsCommand(const std::vector<std::string>& args);
// Need the platform services: not in a build of the gesture core alone.
int fireCommand(const std::vector<std::string>& args);
int shortcutsCommand(const std::vector<std::string>& args);

} // namespace ferlune::tool
