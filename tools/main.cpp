#include "Commands.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* usage = R"(usage: ferlune-tool <command> [options]

commands:
  replay [--context CONTEXT.json] FRAMES.jsonl
      run recorded contact frames through one gesture engine, one JSON line out per line in
)";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cerr << usage;
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "replay") {
        return ferlune::tool::replayCommand(args);
    }
    std::cerr << "ferlune-tool: unknown command \"" << command << "\"\n" << usage;
    return 2;
}
