#include "ProcessTree.h"

#include <fstream>
#include <sstream>
#include <string>

namespace ferlune {

std::optional<std::int64_t> parentProcess(std::int64_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) {
        return std::nullopt;
    }
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    std::int64_t parent = 0;
    if (!(rest >> state >> parent) || parent < 1) {
        return std::nullopt;
    }
    return parent;
}

} // namespace ferlune
