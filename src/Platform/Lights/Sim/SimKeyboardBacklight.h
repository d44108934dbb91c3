#pragma once

#include "Platform/Lights/KeyboardBacklight.h"

#include <vector>

namespace ferlune {

// A keyboard light with `maxLevel` + 1 hardware levels, for tests. Switches make it absent, unreadable or refuse
// writes; every level written is recorded.
class SimKeyboardBacklight final : public KeyboardBacklight {
public:
    // maxLevel 0 is a desktop without a keyboard light.
    explicit SimKeyboardBacklight(int maxLevel = 3, int level = 0) : maxLevel_(maxLevel), level_(level) {}

    bool isUsable() const override { return maxLevel_ > 0; }
    std::optional<double> brightness() override;
    bool setBrightness(double value) override;

    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }
    const std::vector<int>& writes() const { return writes_; }

    bool failReads = false;
    bool failWrites = false;
    // Reads and writes asked of the light (a real one may wait on logind or its controller).
    int calls = 0;

private:
    int maxLevel_;
    int level_;
    std::vector<int> writes_;
};

} // namespace ferlune
