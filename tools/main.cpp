#include "Commands.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* usage = R"(usage: ferlune-tool <command> [options]

commands:
  replay [--context CONTEXT.json] FRAMES.jsonl
      run contact frames through one gesture engine and print, per line in, one JSON line with the
      events, note, phase, busy flag and click-hold deadline; a line is a frame
      {"t": SECONDS, "touches": [{"id": N, "x": MM, "y": MM, "major": SIZE}], "blocked": BOOL}
      or {"reset": {"fingersLifted": BOOL}}; CONTEXT.json may set width, height, feel,
      activeSlots, stepMM, holdCorners, flickEdges and blocked
  replay --settings SETTINGS.json [--bundle ID] [--layer base|command|control] [--width MM] [--height MM] FRAMES.jsonl
      the same with the context built from a settings file for that application and layer
      on a surface of that size (default 120 x 75 mm)
  replay --evdev RECORDING.yml [--context CONTEXT.json | --settings SETTINGS.json [--bundle ID] [--layer L]]
      the first device of a `libinput record` recording, taken as the touch input takes a trackpad, on
      its own surface: per frame accepted, {"t", "touches", "events", "note"}
  settings normalize FILE
      print the settings file as the program writes it
  settings load FILE
      load the settings file as the program does at start-up (an unusable file is copied aside)
  settings resolve FILE [--bundle ID] [--layer base|command|control] [--call]
      print what each slot does for that application and layer
  fire ACTION.json
      run one action configuration ({"kind": ...}) once as a corner's command, on the current display,
      sound server and session bus, and print the message it shows as one JSON line
      ({"text": ..., "symbol": ...}), or null when it shows none
  shortcuts
      print the user's shortcuts (the executable files in $XDG_CONFIG_HOME/Ferlune/shortcuts), one a line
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
    if (command == "settings") {
        return ferlune::tool::settingsCommand(args);
    }
#ifdef FERLUNE_PLATFORM_COMMANDS
    if (command == "fire") {
        return ferlune::tool::fireCommand(args);
    }
    if (command == "shortcuts") {
        return ferlune::tool::shortcutsCommand(args);
    }
#endif
    std::cerr << "ferlune-tool: unknown command \"" << command << "\"\n" << usage;
    return 2;
}
