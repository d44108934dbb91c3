/*
 * Keeps the case name and user-facing words of each SoundServerState in one constexpr table. Both
 * lookups take the row at indexOf(state), so the rows must sit in the enum's order, which the
 * static_assert checks at compile time.
 */
#include "SoundServerState.h"

#include "GestureCore/EnumTable.h"

#include <array>

namespace ferlune {

namespace {

struct Row {
    SoundServerState state;
    std::string_view name;
    SoundServerWords words;
};

// `ready` has empty words, as the header promises; a new case needs a row here in its enum
// position.
constexpr std::array rows{
    Row{SoundServerState::ready, "ready", {}},
    Row{SoundServerState::noServer,
        "noServer",
        {"speaker.badge.exclamationmark", "No sound server",
         "Volume, mute, the microphone, audio outputs and app volumes need PulseAudio or PipeWire. Ferlune connects "
         "as soon as one runs."}},
    Row{SoundServerState::notAnswering,
        "notAnswering",
        {"hourglass", "Sound server not answering",
         "The sound server is running but does not answer. Volume, mute and the microphone do nothing until it "
         "does."}},
    Row{SoundServerState::noOutput,
        "noOutput",
        {"speaker.slash", "No audio output",
         "The sound server has no output to play to. Connect speakers or headphones, or check the sound "
         "settings."}},
};
static_assert(holdsEveryCaseInOrder(rows, &Row::state));

} // namespace

const SoundServerWords& wordsOf(SoundServerState state) {
    // A reference into the static table, valid for the program's whole run.
    return rows[indexOf(state)].words;
}

std::ostream& operator<<(std::ostream& out, SoundServerState state) {
    return out << rows[indexOf(state)].name;
}

} // namespace ferlune
