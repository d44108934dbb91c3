/*
 * Reruns this same program under callgrind for one benchmark phase, then turns callgrind's
 * per-thread dump files into instruction counts grouped by thread role. runUnderCallgrind spawns
 * the child, waits for it, and reads back two things: the child's own result file, written by
 * writeCallgrindResult, and every per-thread dump, each parsed by readThread. The child brackets
 * its phase with startCounting and stopCounting. Each thread's count is split between its role and
 * the benchmark's hooks, and program() adds up only the roles not left out.
 */
#include "CallgrindRuns.h"

#include "Callgrind.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

extern char** environ;

namespace ferlune::bench {

namespace {

// One dump file's tally: the role picked for the thread, and the file's total instructions.
struct ThreadCount {
    std::string role;
    unsigned long long total = 0;
    // The benchmark's own code run on this thread, by function: its hook around each frame and its tracing around
    // the queues' tasks (the functions of ferlune::bench, with what is inlined into them but not what they call).
    unsigned long long benchOwn = 0;
};

// The thread's role by what its file shows it ran, its total, and the self cost of the benchmark's functions.
// Callgrind's files name a function in full once and by its number afterwards, in `fn=` (the function the cost
// lines below belong to) as in `cfn=` (a function called); the cost line after `calls=` is the call's inclusive
// cost, not the caller's own.
ThreadCount readThread(const std::filesystem::path& path) {
    std::ifstream dump(path);
    std::string line;
    ThreadCount counted;
    bool touch = false;
    bool replay = false;
    std::map<std::string, bool> benchByID;
    // Accepts both `(id) name` and bare `(id)`. For example, `(12) ferlune::bench::Foo` records
    // "(12)" as bench, and a later `(12)` alone is looked up and gives true. Text without
    // parentheses is taken whole as the name. An id never seen before gives false.
    const auto isBench = [&benchByID](std::string_view rest) {
        std::string_view id;
        std::string_view name = rest;
        if (rest.starts_with('(')) {
            const auto close = rest.find(')');
            id = rest.substr(0, close + 1);
            // close + 2 skips the ")" and the space after it.
            name = close + 2 <= rest.size() ? rest.substr(close + 2) : std::string_view{};
            if (name.empty()) {
                const auto known = benchByID.find(std::string(id));
                return known != benchByID.end() && known->second;
            }
        }
        const bool bench = name.find("ferlune::bench::") != std::string_view::npos;
        if (!id.empty()) {
            benchByID[std::string(id)] = bench;
        }
        return bench;
    };
    bool inBench = false;
    bool callCost = false;
    while (std::getline(dump, line)) {
        const std::string_view view(line);
        if (view.empty()) {
            continue;
        }
        const char first = view.front();
        // Cost lines start with a position, which may be relative (+, -) or repeated (*). The
        // first number after the first space is the cost added here.
        if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '*') {
            // Only self cost counts. The one cost line right after `calls=` is the callee's
            // inclusive cost, so it is skipped and callCost drops back after that one line.
            if (inBench && !callCost) {
                const auto space = view.find(' ');
                if (space != std::string_view::npos) {
                    counted.benchOwn += std::strtoull(line.c_str() + space + 1, nullptr, 10);
                }
            }
            callCost = false;
        } else if (view.starts_with("fn=")) {
            inBench = isBench(view.substr(3));
        } else if (view.starts_with("cfn=")) {
            // Parsed only to learn the id-to-name pairing for later lines; the cost lines still
            // belong to the current fn.
            isBench(view.substr(4));
        } else if (view.starts_with("calls=")) {
            callCost = true;
        } else if (view.starts_with("totals: ")) {
            counted.total = std::strtoull(line.c_str() + std::strlen("totals: "), nullptr, 10);
        }
        // A thread's role comes from whether any line of its file mentions these functions. Replay
        // is tested first below, so it wins over touch.
        if (view.find("PollingQueue::run") != std::string_view::npos) {
            touch = true;
        } else if (view.find("RecordedTouchSource::run") != std::string_view::npos) {
            replay = true;
        }
    }
    const std::string name = path.filename().string();
    if (replay) {
        counted.role = "replay (left out)";
        // The replay thread's bench cost stays in its own left-out role and is not moved to the
        // hooks.
        counted.benchOwn = 0;
    } else if (touch) {
        counted.role = "touch queue";
    } else if (name.ends_with("-01")) {
        counted.role = "main thread";
    } else {
        counted.role = "other threads";
    }
    return counted;
}

} // namespace

unsigned long long CallgrindPhase::program() const {
    unsigned long long total = 0;
    for (const auto& [role, count] : byRole) {
        // Both left-out roles drop out: replay and benchHooksRole. For example, {main 100, touch
        // 50, hooks 5} gives 150.
        total += role.ends_with("(left out)") ? 0 : count;
    }
    return total;
}

std::optional<CallgrindPhase> runUnderCallgrind(const std::vector<std::string>& arguments, const std::string& phase,
                                                std::string& problem, int& status) {
    char folderTemplate[] = "/tmp/ferlune-callgrind-XXXXXX";
    // mkdtemp fills in the X's in place, so folderTemplate holds the real path afterwards.
    if (::mkdtemp(folderTemplate) == nullptr) {
        problem = "no folder for callgrind's files";
        return std::nullopt;
    }
    const std::filesystem::path folder(folderTemplate);
    // Removes the folder and its dumps on every return path; errors are ignored.
    struct Remove {
        std::filesystem::path folder;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remove{folder};
    const std::string result = (folder / "result").string();

    // With instrumentation off at start, nothing counts until the child calls startCounting. %p
    // becomes the child's pid, and callgrind adds -NN per thread. The program runs is this same
    // executable.
    std::vector<std::string> command = {"valgrind",
                                        "--tool=callgrind",
                                        "--separate-threads=yes",
                                        "--instr-atstart=no",
                                        "--callgrind-out-file=" + (folder / "cg.%p").string(),
                                        std::filesystem::read_symlink("/proc/self/exe").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"--callgrind-child", phase, "--callgrind-result", result});
    // The pointers go into command's strings, so command must outlive the spawn.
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
    // waitpid is retried until it reports the child, for example after an interruption by a
    // signal.
    while (::waitpid(child, &waited, 0) < 0) {
    }
    // A child killed by a signal counts as status 1.
    status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 1;
    if (status != 0) {
        problem = "the run under callgrind of the " + phase + " phase failed";
        return std::nullopt;
    }

    CallgrindPhase counted;
    std::ifstream counts(result);
    std::string key;
    double value = 0;
    // Reads the "key value" lines of writeCallgrindResult; any key other than seconds, recorded or
    // frames is taken as effects.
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
        // Only per-thread dumps (cg.<pid>-NN) are read, not the result file.
        if (name.starts_with("cg.") && name.find('-') != std::string::npos) {
            const ThreadCount thread = readThread(entry.path());
            // The bench's own cost moves out of the thread's role. For example, a main-thread
            // total of 1000 with 40 bench gives main 960 and hooks 40.
            counted.byRole[thread.role] += thread.total - thread.benchOwn;
            counted.byRole[benchHooksRole] += thread.benchOwn;
        }
    }
    // The idle phase needs only a positive duration; other phases must also have counted program
    // instructions and frames.
    if (counted.seconds <= 0 || (phase != "idle" && (counted.program() == 0 || counted.frames == 0))) {
        problem = "callgrind counted nothing in the " + phase + " phase";
        return std::nullopt;
    }
    return counted;
}

void writeCallgrindResult(const std::string& file, std::size_t frames, std::size_t recorded, std::size_t effects,
                          double seconds) {
    // The temporary stream is flushed and closed at the end of the statement, before the child
    // exits.
    std::ofstream(file) << "frames " << frames << "\nrecorded " << recorded << "\neffects " << effects << "\nseconds "
                        << seconds << "\n";
}

void startCounting() {
#ifdef FERLUNE_HAVE_CALLGRIND
    // A valgrind client request; it does nothing when not run under valgrind.
    CALLGRIND_START_INSTRUMENTATION;
#endif
}

void stopCounting() {
#ifdef FERLUNE_HAVE_CALLGRIND
    CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

} // namespace ferlune::bench
