#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferlune::bench {

// Instruction counts of every thread of the program over one phase of the benchmark. Callgrind dumps on request
// only the thread that asks, so each phase is its own run: the benchmark starts itself again under
// `valgrind --tool=callgrind --separate-threads=yes --instr-atstart=no`, the child switches instrumentation on for
// the phase's strokes only (for every thread at once; the "idle" phase is a pause between plays), and each thread's
// counts are read from its own file once the child has ended. The replay thread switches its own counting off: it
// stands in for the kernel.
inline constexpr const char* benchHooksRole = "bench's hooks (left out)";

struct CallgrindPhase {
    // By role: "touch queue" (reads the trackpads and runs the engines), "main thread", "other threads", and
    // "replay (left out)"; the benchmark's own code run on the program's threads (its hook around each frame, its
    // tracing around the queues' tasks), counted by function and taken from their roles, under benchHooksRole.
    std::map<std::string, unsigned long long> byRole;
    // What the child counted in the phase, and how long it was counted: the frames the program read (the reader's
    // repeats of resting fingers included) and the recorded ones among them.
    std::size_t frames = 0;
    std::size_t recorded = 0;
    std::size_t effects = 0;
    double seconds = 0;

    unsigned long long program() const;
};

// Runs this program again under callgrind with `arguments` and `--callgrind-child PHASE --callgrind-result FILE`;
// none, with `problem` and the child's exit `status` set, when it could not run or counted nothing.
std::optional<CallgrindPhase> runUnderCallgrind(const std::vector<std::string>& arguments, const std::string& phase,
                                                std::string& problem, int& status);

// In the child: writes what it counted in its phase for the parent.
void writeCallgrindResult(const std::string& file, std::size_t frames, std::size_t recorded, std::size_t effects,
                          double seconds);

// In the child: instrumentation on for every thread from now on, or off.
void startCounting();
void stopCounting();

} // namespace ferlune::bench
