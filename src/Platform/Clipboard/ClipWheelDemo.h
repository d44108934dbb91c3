#pragma once

#include "Clip.h"

#include <filesystem>
#include <vector>

namespace ferlune {

class ClipWheelHUD;
class Executor;

// A debug aid: shows the clip wheel stepping through five sample clips, so its look can be checked without
// copying anything.
namespace ClipWheelDemo {

// Seconds after the start at which the demo steps to its next card.
inline constexpr double stepTimes[] = {0, 0.6, 1.2};

// Five sample text clips dated `now` (seconds since 1970), each from a typical application.
std::vector<Clip> sampleClips(double now);

// Replaces "ferlune-debug.txt" in `tempFolder` with "demo started" (through a temporary file and a rename, a
// failure ignored), then shows the samples on `hud`, the first a favourite, focusing the first three in turn.
void run(ClipWheelHUD& hud, Executor& main, const std::filesystem::path& tempFolder, double now);

} // namespace ClipWheelDemo

} // namespace ferlune
