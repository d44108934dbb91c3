#pragma once

#include "GestureCore/EngineContext.h"

#include <iosfwd>
#include <string>

namespace ferlune::tool {

// `ferlune-tool replay --evdev RECORDING.yml`: the first device of a `libinput record` recording, selected and
// converted as the live touch input would (external trackpads allowed), its frames assembled by the live
// assembler and run through one engine on the device's own surface (the context's width and height give way).
// Writes one JSON line per frame the touch input accepts:
//   {"t": seconds as recorded, "touches": [{"id", "x", "y", "major"}], "events": [...], "note": "..."}
// Returns the exit status: 0, or 2 with a message on `err` when the recording is unreadable or its device fails
// selection.
int replayEvdevRecording(const std::string& path, EngineContext context, std::ostream& out, std::ostream& err);

} // namespace ferlune::tool
