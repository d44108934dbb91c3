#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace ferlune {

// Whether the sound server can do what the sound commands ask of it, and if not, why: the words the on-screen
// display, the panel and the Test page say are the same for each case.
enum class SoundServerState : std::uint8_t {
    // It answers and has an output.
    ready,
    // Nothing listens where the server would be: none runs, or it is starting again.
    noServer,
    // It is there but does not answer within the request deadline (hung, or far behind).
    notAnswering,
    // It answers but has no output at all to play to, so the output volume and mute have nothing to change.
    noOutput,
};

// What is said of a state; empty texts for `ready`.
struct SoundServerWords {
    std::string_view symbol;
    // The short line: the on-screen display's text, the panel's title.
    std::string_view text;
    // What it means for the user, in a sentence or two (the panel's second line, the Test page).
    std::string_view detail;
};

const SoundServerWords& wordsOf(SoundServerState state);

// The state by its case name, for test output.
std::ostream& operator<<(std::ostream& out, SoundServerState state);

} // namespace ferlune
