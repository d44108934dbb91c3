#include "Commands.h"
#include "Replay.h"
#include "SettingsReplay.h"
#ifdef FERLUNE_EVDEV_REPLAY
#include "EvdevReplay.h"
#endif

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace ferlune::tool {

namespace {

constexpr const char* usage = "usage: ferlune-tool replay [--context CONTEXT.json] FRAMES.jsonl\n"
                              "       ferlune-tool replay --settings SETTINGS.json [--bundle ID] "
                              "[--layer base|command|control] [--width MM] [--height MM] FRAMES.jsonl\n"
                              "       ferlune-tool replay --evdev RECORDING.yml [--context CONTEXT.json | "
                              "--settings SETTINGS.json [--bundle ID] [--layer base|command|control]]\n";

int fail(const std::string& message) {
    std::cerr << "ferlune-tool replay: " << message << "\n";
    return 2;
}

bool isBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

int replayCommand(const std::vector<std::string>& args) {
    std::optional<std::string> contextPath;
    std::optional<std::string> framesPath;
    std::optional<std::string> evdevPath;
    std::optional<SettingsReplayOptions> fromSettings;
    bool settingsOnlyOption = false; // --bundle, --layer, --width or --height
    bool surfaceGiven = false;       // --width or --height
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--settings" || args[i] == "--bundle" || args[i] == "--layer" || args[i] == "--width" ||
            args[i] == "--height") {
            if (i + 1 == args.size()) {
                return fail(args[i] + " needs a value");
            }
            if (!fromSettings) {
                fromSettings = SettingsReplayOptions{};
            }
            const std::string& option = args[i];
            const std::string& value = args[++i];
            if (option == "--settings") {
                if (!fromSettings->path.empty()) {
                    return fail("--settings given twice");
                }
                fromSettings->path = value;
            } else if (option == "--bundle") {
                fromSettings->bundleID = value;
            } else if (option == "--layer") {
                auto layer = fromRawValue<Layer>(value);
                if (!layer) {
                    return fail("unknown layer \"" + value + "\" (base, command or control)");
                }
                fromSettings->layer = *layer;
            } else if (auto length = parseLengthMM(value)) {
                (option == "--width" ? fromSettings->widthMM : fromSettings->heightMM) = *length;
            } else {
                return fail(option + " needs a length in mm above zero and at most " +
                            std::to_string(static_cast<int>(EngineContext::maxSurfaceMM)) + ", not \"" + value + "\"");
            }
            settingsOnlyOption = settingsOnlyOption || option != "--settings";
            surfaceGiven = surfaceGiven || option == "--width" || option == "--height";
        } else if (args[i] == "--evdev") {
            if (i + 1 == args.size() || evdevPath) {
                std::cerr << usage;
                return 2;
            }
            evdevPath = args[++i];
        } else if (args[i] == "--context") {
            if (i + 1 == args.size() || contextPath) {
                std::cerr << usage;
                return 2;
            }
            contextPath = args[++i];
        } else if (args[i].starts_with("-") || framesPath) {
            std::cerr << usage;
            return 2;
        } else {
            framesPath = args[i];
        }
    }
    if (!framesPath && !evdevPath) {
        std::cerr << usage;
        return 2;
    }
    if (framesPath && evdevPath) {
        return fail("a recording (--evdev) and a frames file cannot be replayed together");
    }
    if (evdevPath && surfaceGiven) {
        return fail("--width and --height do not apply to --evdev: the recorded device gives the surface");
    }

    if (fromSettings && fromSettings->path.empty()) {
        return fail(settingsOnlyOption ? "--bundle, --layer, --width and --height need --settings"
                                       : "--settings needs a file");
    }
    if (fromSettings && contextPath) {
        return fail("--settings and --context cannot be used together");
    }

    EngineContext context = defaultReplayContext();
    if (fromSettings || contextPath) {
        std::string error;
        auto read = fromSettings ? contextFromSettingsFile(*fromSettings, error) : readContextFile(*contextPath, error);
        if (!read) {
            return fail(error);
        }
        context = *read;
    }
    if (evdevPath) {
#ifdef FERLUNE_EVDEV_REPLAY
        return replayEvdevRecording(*evdevPath, context, std::cout, std::cerr);
#else
        return fail("--evdev is not part of a core-only build");
#endif
    }

    std::ifstream frames(*framesPath, std::ios::binary);
    if (!frames) {
        return fail("cannot read " + *framesPath);
    }
    Replayer replayer(context);
    std::string line;
    for (std::size_t number = 1; std::getline(frames, line); ++number) {
        if (isBlank(line)) {
            continue;
        }
        std::string error;
        auto parsed = parseFramesLine(line, error);
        if (!parsed) {
            return fail(*framesPath + " line " + std::to_string(number) + ": " + error);
        }
        // Flushed per line so that a reader sees each decision as it is made.
        std::cout << replayer.feed(*parsed).dump() << std::endl;
    }
    if (frames.bad()) {
        return fail("cannot read " + *framesPath);
    }
    return 0;
}

} // namespace ferlune::tool
