#pragma once

// Runs the built ferlune-tool (FERLUNE_TOOL, set by the test's build target) as a user or a script would, and
// gives tests folders of their own for its input and output files.

#include "TestScratchDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ferlune {

struct ToolRun {
    int status = -1;                // the exit status; -1 when the tool did not exit normally
    std::string out;                // stdout as written
    std::vector<std::string> lines; // stdout, line by line
    std::string errors;             // stderr
};

// The whole file; empty when it cannot be read.
inline std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::filesystem::path writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Quoted for /bin/sh, so that paths with spaces or quotes reach the tool as one argument each.
inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Runs the tool with `args` (the subcommand first). Its stdout and stderr go to the files "out" and "err" in
// `captureDir`, which stay there after the run.
inline ToolRun runTool(const std::vector<std::string>& args, const std::filesystem::path& captureDir) {
    std::string command = shellQuoted(FERLUNE_TOOL);
    for (const std::string& arg : args) {
        command += " " + shellQuoted(arg);
    }
    command += " >" + shellQuoted((captureDir / "out").string()) + " 2>" + shellQuoted((captureDir / "err").string());
    ToolRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFileBytes(captureDir / "out");
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        run.lines.push_back(line);
    }
    run.errors = readFileBytes(captureDir / "err");
    return run;
}

} // namespace ferlune
