#pragma once

#include "GestureCore/EngineContext.h"
#include "GestureCore/EngineEvents.h"
#include "GestureCore/GestureEngine.h"
#include "GestureCore/TouchPoint.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The pieces of `ferlune-tool replay`, kept apart from its command line so that other sources of contexts
// (a settings file) and of frames (a device recording) can feed the same engine and print the same lines.
namespace ferlune::tool {

// One contact frame: its time in seconds, every contact touching (none when all fingers lifted), and an
// override of the context's `blocked` for this frame only.
struct ReplayFrame {
    double time = 0;
    std::vector<TouchPoint> touches;
    std::optional<bool> blocked;
};

// A call of GestureEngine::reset.
struct ReplayReset {
    bool fingersLifted = false;
};

using ReplayLine = std::variant<ReplayFrame, ReplayReset>;

// The context used when nothing is said: a 120 x 75 mm surface, the default feel, every slot active, no step
// lengths, hold corners or flick edges, not blocked.
EngineContext defaultReplayContext();

// A context JSON object laid over the defaults. Every key is optional, but an unknown key, an unknown slot,
// corner or edge name or a wrongly typed value fails the whole context with a message in `error`. The feel is
// read by Feel's own forgiving rules and used as read, not clamped.
std::optional<EngineContext> contextFromJson(const nlohmann::json& value, std::string& error);
// The same from a file; `error` names the file.
std::optional<EngineContext> readContextFile(const std::string& path, std::string& error);

// One non-blank line of a frames file: a frame {"t", "touches", ["blocked"]} or a reset
// {"reset": {"fingersLifted": bool}}. On failure `error` says what is wrong (without the line number).
std::optional<ReplayLine> parseFramesLine(std::string_view line, std::string& error);

nlohmann::json eventJson(const EngineEvent& event);
nlohmann::json eventsJson(const EngineEvents& events);

// The output object of one input line: the line's events and the engine's state after it, with the click-hold
// deadline asked at `now`.
nlohmann::json outputLine(const EngineEvents& events, const GestureEngine& engine, double now, double doubleTapWindow);

// One engine fed line after line, the way the coordinator feeds a device's engine.
class Replayer {
public:
    explicit Replayer(EngineContext context) : context_(std::move(context)) {}

    // The output object of the line (see outputLine).
    nlohmann::json feed(const ReplayLine& line);
    nlohmann::json feed(const ReplayFrame& frame);
    nlohmann::json feed(const ReplayReset& reset);

    const GestureEngine& engine() const { return engine_; }

private:
    EngineContext context_;
    GestureEngine engine_;
    // The time of the latest frame; a reset asks the click-hold deadline at it (0 before any frame).
    double lastTime_ = 0;
};

} // namespace ferlune::tool
