#include "CallgrindRuns.h"

#include "Callgrind.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace ferlune::bench {

namespace {

// The thread's role by what its file shows it ran, and its total.
std::pair<std::string, unsigned long long> readThread(const std::filesystem::path& path) {
    std::ifstream dump(path);
    std::string line;
    unsigned long long total = 0;
    bool touch = false;
    bool replay = false;
    while (std::getline(dump, line)) {
        if (line.starts_with("totals: ")) {
            total = std::strtoull(line.c_str() + std::strlen("totals: "), nullptr, 10);
        } else if (line.find("PollingQueue::run") != std::string::npos) {
            touch = true;
        } else if (line.find("RecordedTouchSource::run") != std::string::npos) {
            replay = true;
        }
    }
    const std::string name = path.filename().string();
    if (replay) {
        return {"replay (left out)", total};
    }
    if (touch) {
        return {"touch queue", total};
    }
    if (name.ends_with("-01")) {
        return {"main thread", total};
    }
    return {"other threads", total};
}

} // namespace

unsigned long long CallgrindPhase::program() const {
    unsigned long long total = 0;
    for (const auto& [role, count] : byRole) {
        total += role == "replay (left out)" ? 0 : count;
    }
    return total;
}

std::optional<CallgrindPhase> runUnderCallgrind(const std::vector<std::string>& arguments, const std::string& phase,
                                                std::string& problem, int& status) {
    char folderTemplate[] = "/tmp/ferlune-callgrind-XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr) {
        problem = "no folder for callgrind's files";
        return std::nullopt;
    }
    const std::filesystem::path folder(folderTemplate);
    struct Remove {
        std::filesystem::path folder;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remove{folder};
    const std::string result = (folder / "result").string();

    std::vector<std::string> command = {"valgrind",
                                        "--tool=callgrind",
                                        "--separate-threads=yes",
                                        "--instr-atstart=no",
                                        "--callgrind-out-file=" + (folder / "cg.%p").string(),
                                        std::filesystem::read_symlink("/proc/self/exe").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"--callgrind-child", phase, "--callgrind-result", result});
    std::vector<char*> argv;
    for (auto& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "valgrind", nullptr, nullptr, argv.data(), environ) != 0) {
        problem = "valgrind could not be started";
        return std::nullopt;
    }
    int waited = 0;
    while (::waitpid(child, &waited, 0) < 0) {
    }
    status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 1;
    if (status != 0) {
        problem = "the run under callgrind of the " + phase + " phase failed";
        return std::nullopt;
    }

    CallgrindPhase counted;
    std::ifstream counts(result);
    std::string key;
    double value = 0;
    while (counts >> key >> value) {
        if (key == "seconds") {
            counted.seconds = value;
        } else if (key == "recorded") {
            counted.recorded = static_cast<std::size_t>(value);
        } else {
            (key == "frames" ? counted.frames : counted.effects) = static_cast<std::size_t>(value);
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("cg.") && name.find('-') != std::string::npos) {
            const auto [role, total] = readThread(entry.path());
            counted.byRole[role] += total;
        }
    }
    if (counted.seconds <= 0 || (phase != "idle" && (counted.program() == 0 || counted.frames == 0))) {
        problem = "callgrind counted nothing in the " + phase + " phase";
        return std::nullopt;
    }
    return counted;
}

void writeCallgrindResult(const std::string& file, std::size_t frames, std::size_t recorded, std::size_t effects,
                          double seconds) {
    std::ofstream(file) << "frames " << frames << "\nrecorded " << recorded << "\neffects " << effects << "\nseconds "
                        << seconds << "\n";
}

void startCounting() {
#ifdef FERLUNE_HAVE_CALLGRIND
    CALLGRIND_START_INSTRUMENTATION;
#endif
}

void stopCounting() {
#ifdef FERLUNE_HAVE_CALLGRIND
    CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

} // namespace ferlune::bench
