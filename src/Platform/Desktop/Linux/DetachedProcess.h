#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// Starting programs that live on their own: no shell, no inherited input or output, and never a zombie of ours.
namespace DetachedProcess {

// Runs the executable at `path` (absolute) with `arguments` after argv[0] = `path`, in a session of its own, with
// standard input, output and error on the null device and no other descriptor of ours. The process is handed
// over to the system at once, so this program never has to wait for it. True when it started.
bool start(const std::string& path, const std::vector<std::string>& arguments = {});

// The executable file a program name stands for, searched in $PATH; none when no such file exists.
std::optional<std::string> findInPath(const std::string& program);

} // namespace DetachedProcess

} // namespace ferlune
