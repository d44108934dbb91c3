#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ferlune {

// What the on-screen display shows above its text: one of the program's symbols, or a picture such as a media
// item's artwork. Platform code only carries the picture's bytes; the view decodes them.
struct HudImage {
    // A symbol by the names actions use ("play.fill"); also shown in place of artwork that does not decode.
    std::string symbol;
    // Encoded image bytes (PNG, JPEG ...) exactly as an art file holds them; empty for a plain symbol.
    std::vector<std::uint8_t> artwork;

    friend bool operator==(const HudImage&, const HudImage&) = default;
};

} // namespace ferlune
