#include "Commands.h"

#include <iostream>

namespace ferlune::tool {

int replayCommand(const std::vector<std::string>&) {
    std::cerr << "ferlune-tool replay: not built yet\n";
    return 2;
}

} // namespace ferlune::tool
