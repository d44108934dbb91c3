#pragma once

#include "Platform/Lights/DisplayBrightness.h"

#include <vector>

namespace ferlune {

// A backlight held in memory; `available` false means no backlight, `failWrite` refuses writes.
class SimDisplayBrightness final : public DisplayBrightness {
public:
    Reading current{50, 100};
    bool available = true;
    bool failWrite = false;
    std::vector<int> written;

    std::optional<Reading> read() override;
    bool write(int level) override;
};

} // namespace ferlune
