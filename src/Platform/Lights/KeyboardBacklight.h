#pragma once

#include <optional>

namespace ferlune {

// The keyboard's backlight, found once when the backend is made and fixed for the run (a keyboard attached later
// is not seen). While it is not usable, slots whose action is the keyboard light count as inactive and the menus
// do not offer that action.
class KeyboardBacklight {
public:
    virtual ~KeyboardBacklight() = default;

    virtual bool isUsable() const = 0;
    // The brightness now, 0 (off) to 1 (brightest); none when unusable or unreadable.
    virtual std::optional<double> brightness() = 0;
    // Sets the brightness, 0 to 1 (values outside are clamped). A change, however small, moves the light at least
    // one hardware level toward it, so that a slide step on a light with few levels is never lost to rounding.
    // Returns whether the light took the value.
    virtual bool setBrightness(double value) = 0;

    // The hardware level (0 ... maxLevel) for `value`, given the level now: the nearest level, but at least one
    // level away from `current` in the direction of the change when `value` differs from `current`'s brightness.
    static int levelFor(double value, int current, int maxLevel);
};

} // namespace ferlune
