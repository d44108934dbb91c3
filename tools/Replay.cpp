#include "Replay.h"

#include "GestureCore/JsonRead.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

namespace ferlune::tool {

namespace {

std::string jsonText(std::string_view text) {
    return nlohmann::json(std::string(text)).dump();
}

// A value as an error message names it: scalars as written, containers by their type alone, since writing out a
// deeply nested one would recurse as deep as it goes.
std::string describe(const nlohmann::json& value) {
    if (value.is_array()) {
        return "an array";
    }
    if (value.is_object()) {
        return "an object";
    }
    return value.dump();
}

// A finite JSON number; nlohmann turns an overflowing literal such as 1e999 into infinity.
std::optional<double> finiteNumber(const nlohmann::json* value) {
    auto number = json::number(value);
    if (number && !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

template <typename E>
bool readNameSet(const nlohmann::json& value, std::string_view key, std::string_view what, EnumSet<E>& out,
                 std::string& error) {
    if (!value.is_array()) {
        error = jsonText(key) + " must be an array of " + std::string(what) + " names";
        return false;
    }
    EnumSet<E> set;
    for (const auto& item : value) {
        auto name = json::string(&item);
        auto parsed = name ? fromRawValue<E>(*name) : std::nullopt;
        if (!parsed) {
            error = jsonText(key) + " holds " + describe(item) + ", which names no " + std::string(what);
            return false;
        }
        set.insert(*parsed);
    }
    out = set;
    return true;
}

bool readNumber(const nlohmann::json& value, std::string_view key, double& out, std::string& error) {
    auto number = finiteNumber(&value);
    if (!number) {
        error = jsonText(key) + " must be a number";
        return false;
    }
    out = *number;
    return true;
}

// Other members of the line and of the reset object are tolerated, as they are on a frame line.
std::optional<ReplayLine> parseReset(const nlohmann::json& value, std::string& error) {
    auto fingersLifted = json::boolean(value, "fingersLifted");
    if (!fingersLifted) {
        error = "\"reset\" must be {\"fingersLifted\": true|false}";
        return std::nullopt;
    }
    return ReplayReset{*fingersLifted};
}

std::optional<TouchPoint> parseTouch(const nlohmann::json& value, std::size_t index, std::string& error) {
    const std::string which = "touch " + std::to_string(index + 1);
    if (!value.is_object()) {
        error = which + " is not an object";
        return std::nullopt;
    }
    const nlohmann::json* idValue = json::member(value, "id");
    if (!json::number(idValue)) {
        error = which + " has no numeric \"id\"";
        return std::nullopt;
    }
    auto id =
        json::wholeNumber(idValue, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!id) {
        error = which + " has an \"id\" that is not a 32-bit integer";
        return std::nullopt;
    }
    TouchPoint touch;
    touch.id = static_cast<std::int32_t>(*id);
    for (auto [key, field] : {std::pair{"x", &touch.x}, std::pair{"y", &touch.y}}) {
        auto number = finiteNumber(json::member(value, key));
        if (!number) {
            error = which + " has no numeric " + jsonText(key);
            return std::nullopt;
        }
        *field = *number;
    }
    // The contact size is optional: anything but a number (null included) leaves it at 0.
    touch.majorAxis = finiteNumber(json::member(value, "major")).value_or(0);
    return touch;
}

} // namespace

EngineContext defaultReplayContext() {
    EngineContext context;
    context.width = 120;
    context.height = 75;
    context.activeSlots = EnumSet<Slot>::all();
    return context;
}

std::optional<EngineContext> contextFromJson(const nlohmann::json& value, std::string& error) {
    if (!value.is_object()) {
        error = "the context must be a JSON object";
        return std::nullopt;
    }
    EngineContext context = defaultReplayContext();
    for (const auto& [key, member] : value.items()) {
        bool ok = true;
        if (key == "width" || key == "height") {
            double& side = key == "width" ? context.width : context.height;
            ok = readNumber(member, key, side, error);
            if (ok && !(side > 0 && side <= EngineContext::maxSurfaceMM)) {
                error = jsonText(key) + " must be a length in mm above zero and at most " +
                        std::to_string(static_cast<int>(EngineContext::maxSurfaceMM));
                ok = false;
            }
        } else if (key == "feel") {
            auto feel = Feel::fromJson(member);
            if (feel) {
                context.feel = *feel;
            } else {
                error = "\"feel\" must be an object";
                ok = false;
            }
        } else if (key == "activeSlots") {
            ok = readNameSet(member, key, "slot", context.activeSlots, error);
        } else if (key == "holdCorners") {
            ok = readNameSet(member, key, "corner", context.holdCorners, error);
        } else if (key == "flickEdges") {
            ok = readNameSet(member, key, "edge", context.flickEdges, error);
        } else if (key == "stepMM") {
            if (!member.is_object()) {
                error = "\"stepMM\" must be an object from edge names to millimetres";
                return std::nullopt;
            }
            for (const auto& [edgeName, step] : member.items()) {
                auto edge = fromRawValue<Edge>(edgeName);
                if (!edge) {
                    error = "\"stepMM\" has the key " + jsonText(edgeName) + ", which names no edge";
                    return std::nullopt;
                }
                double mm = 0;
                if (!readNumber(step, "stepMM." + edgeName, mm, error)) {
                    return std::nullopt;
                }
                context.stepMM.set(*edge, mm);
            }
        } else if (key == "blocked") {
            auto blocked = json::boolean(&member);
            if (blocked) {
                context.blocked = *blocked;
            } else {
                error = "\"blocked\" must be true or false";
                ok = false;
            }
        } else {
            error = "unknown key " + jsonText(key);
            ok = false;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    return context;
}

std::optional<EngineContext> readContextFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    const nlohmann::json value = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (value.is_discarded()) {
        error = path + " is not valid JSON";
        return std::nullopt;
    }
    auto context = contextFromJson(value, error);
    if (!context) {
        error = path + ": " + error;
    }
    return context;
}

std::optional<ReplayLine> parseFramesLine(std::string_view line, std::string& error) {
    const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    if (value.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!value.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    if (const nlohmann::json* reset = json::member(value, "reset"); reset && !reset->is_null()) {
        return parseReset(*reset, error);
    }
    ReplayFrame frame;
    auto time = finiteNumber(json::member(value, "t"));
    if (!time) {
        error = "a frame needs a numeric \"t\"";
        return std::nullopt;
    }
    frame.time = *time;
    const nlohmann::json* touches = json::member(value, "touches");
    if (touches == nullptr || !touches->is_array()) {
        error = "a frame needs a \"touches\" array";
        return std::nullopt;
    }
    frame.touches.reserve(touches->size());
    for (std::size_t i = 0; i < touches->size(); ++i) {
        auto touch = parseTouch((*touches)[i], i, error);
        if (!touch) {
            return std::nullopt;
        }
        frame.touches.push_back(*touch);
    }
    // Only a boolean overrides the context; anything else (null included) leaves the context's value.
    frame.blocked = json::boolean(value, "blocked");
    return frame;
}

nlohmann::json eventJson(const EngineEvent& event) {
    nlohmann::json out{{"type", std::string(rawValue(event.kind))}};
    if (event.isCornerEvent()) {
        out["corner"] = std::string(rawValue(event.corner));
    } else {
        out["edge"] = std::string(rawValue(event.edge));
    }
    if (event.kind == EngineEvent::Kind::edgeStep) {
        out["delta"] = event.delta < 0 ? -1 : 1;
    }
    return out;
}

nlohmann::json eventsJson(const EngineEvents& events) {
    nlohmann::json out = nlohmann::json::array();
    for (const EngineEvent& event : events) {
        out.push_back(eventJson(event));
    }
    return out;
}

nlohmann::json outputLine(const EngineEvents& events, const GestureEngine& engine, double now, double doubleTapWindow) {
    const auto deadline = engine.clickHoldDeadline(now, doubleTapWindow);
    return nlohmann::json{
        {"events", eventsJson(events)},
        {"note", std::string(rawValue(engine.note()))},
        {"phase", std::string(GestureEngine::phaseName(engine.phase()))},
        {"busy", engine.isBusy()},
        {"clickHoldDeadline", deadline ? nlohmann::json(*deadline) : nlohmann::json(nullptr)},
    };
}

nlohmann::json Replayer::feed(const ReplayLine& line) {
    return std::visit([this](const auto& l) { return feed(l); }, line);
}

nlohmann::json Replayer::feed(const ReplayFrame& frame) {
    EngineContext context = context_;
    if (frame.blocked) {
        context.blocked = *frame.blocked;
    }
    const EngineEvents events = engine_.process(frame.touches, frame.time, context);
    lastTime_ = frame.time;
    return outputLine(events, engine_, frame.time, context_.feel.doubleTapMS / 1000);
}

nlohmann::json Replayer::feed(const ReplayReset& reset) {
    const EngineEvents events = engine_.reset(reset.fingersLifted);
    return outputLine(events, engine_, lastTime_, context_.feel.doubleTapMS / 1000);
}

} // namespace ferlune::tool
