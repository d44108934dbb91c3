#pragma once

#include "ClipWheelModel.h"
#include "Platform/Concurrency/Executor.h"

#include <cstddef>
#include <vector>

namespace ferlune {

class ClipWheelView;

// The clip wheel shown while a slide steps through the clipboard history: it hides by itself a while after the
// last step, and confirms a paste before it fades. Main thread.
class ClipWheelHUD {
public:
    static constexpr double panelWidth = 460;
    static constexpr double panelHeight = 430;
    static constexpr double hideDelay = 4.0;
    // How long "Pasted" stays before the wheel fades.
    static constexpr double pastedPause = 0.35;
    static constexpr double fadeDuration = 0.18;

    ClipWheelHUD(ClipWheelView& view, Executor& main);
    ~ClipWheelHUD();

    ClipWheelHUD(const ClipWheelHUD&) = delete;
    ClipWheelHUD& operator=(const ClipWheelHUD&) = delete;

    // Shows the wheel, centred on the screen when it was hidden, with `selected` focused. A show while the wheel
    // confirms a paste or fades keeps it on screen: a new slide right after a paste is not lost.
    void show(const std::vector<Clip>& clips, std::size_t pinnedCount, std::size_t selected);
    // Fades the wheel out; `pasted` first shows "Pasted" for a moment. Nothing when it is not shown.
    void hide(bool pasted);

    const ClipWheelModel& model() const { return model_; }

private:
    enum class Phase { hidden, shown, pausing, fading };

    void fade(int generation);

    ClipWheelView& view_;
    Executor& main_;
    ClipWheelModel model_;
    Phase phase_ = Phase::hidden;
    DelayedTask hideWork_;
    // Counts shows and hides: a pause or fade that ends after a newer one leaves the wheel alone.
    int generation_ = 0;
    Lifetime lifetime_;
};

} // namespace ferlune
