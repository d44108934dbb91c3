#pragma once

#include "AccessGaps.h"

#include <string>
#include <vector>

namespace ferlune {

// What works in this session and what does not, in the user's words, for the first-run window and the panel.
namespace SessionLimits {

// One sentence per thing this Wayland session lacks, the one step that fixes what can be fixed named with it; empty
// outside Wayland.
std::vector<std::string> missing(const AccessGaps& gaps);
// What works all the same; empty outside Wayland.
std::string working(const AccessGaps& gaps);

} // namespace SessionLimits
} // namespace ferlune
