#include "EvdevReplay.h"

#include "Replay.h"

#include "Platform/Touch/Linux/EvdevFrameAssembler.h"
#include "Platform/Touch/Linux/EvdevRecording.h"
#include "Platform/Touch/TouchInput.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <variant>

namespace ferlune::tool {

int replayEvdevRecording(const std::string& path, EngineContext context, std::ostream& out, std::ostream& err) {
    auto read = EvdevRecording::readFirstDevice(path);
    if (const auto* message = std::get_if<std::string>(&read)) {
        err << "ferlune-tool replay: " << path << ": " << *message << "\n";
        return 2;
    }
    const EvdevRecording& recording = std::get<EvdevRecording>(read);
    const TouchDeviceCandidate candidate = recording.description.candidate(recording.node);
    if (const auto reason = TouchInput::rejection(candidate, true)) {
        err << "ferlune-tool replay: " << path << ": the device \"" << recording.description.name
            << "\" is not a trackpad Ferlune can use: " << *reason << "\n";
        return 2;
    }

    const TouchDevice& device = candidate.device;
    context.width = device.widthMM;
    context.height = device.heightMM;
    Replayer replayer(context);
    EvdevFrameAssembler assembler(recording.description);
    int invalidRun = 0;
    for (const auto& event : recording.events) {
        if (!assembler.feed(event.type, event.code, event.value)) {
            continue;
        }
        auto touches = TouchInput::check(assembler.frame(), device);
        if (!touches) {
            // The live input stops after this many invalid frames in a row and takes nothing more.
            if (++invalidRun == TouchInput::invalidFrameLimit) {
                break;
            }
            continue;
        }
        invalidRun = 0;
        const double time = event.time();
        nlohmann::json touchesJson = nlohmann::json::array();
        for (const TouchPoint& touch : *touches) {
            touchesJson.push_back({{"id", touch.id}, {"x", touch.x}, {"y", touch.y}, {"major", touch.majorAxis}});
        }
        const nlohmann::json state = replayer.feed(ReplayFrame{time, *touches, std::nullopt});
        const nlohmann::json line = {{"t", time},
                                     {"touches", std::move(touchesJson)},
                                     {"events", state.at("events")},
                                     {"note", state.at("note")}};
        out << line.dump() << std::endl;
    }
    return 0;
}

} // namespace ferlune::tool
