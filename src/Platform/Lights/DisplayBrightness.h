#pragma once

#include <optional>

namespace ferlune {

// The brightness of the built-in display's backlight, as the brightness keys change it. Backends read and write
// hardware levels; the stepping rules live here.
class DisplayBrightness {
public:
    // Hardware levels 0…max.
    struct Reading {
        int level = 0;
        int max = 0;
        bool operator==(const Reading&) const = default;
    };

    static constexpr double stepSize = 1.0 / 16;
    static constexpr double fineStepSize = 1.0 / 64;
    // The display never goes dark from a brightness key: the lowest level a step down reaches.
    static constexpr int lowestLevel = 1;

    virtual ~DisplayBrightness() = default;

    // None when there is no backlight or it cannot be read.
    virtual std::optional<Reading> read() = 0;
    // False when the level could not be written.
    virtual bool write(int level) = 0;

    // One brightness-key press: a sixteenth of the range (a sixty-fourth when `fine`), at least one hardware
    // level, never below lowestLevel. Returns the new brightness as 0–1 of the range, none on failure.
    std::optional<double> step(bool up, bool fine);

    // The hardware level one step leads to from `current`.
    static int steppedLevel(int current, int max, bool up, bool fine);
};

} // namespace ferlune
