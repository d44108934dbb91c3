#include "ClipWheelHUD.h"

#include "ClipWheelView.h"

namespace ferlune {

ClipWheelHUD::ClipWheelHUD(ClipWheelView& view, Executor& main) : view_(view), main_(main) {}

ClipWheelHUD::~ClipWheelHUD() {
    hideWork_.cancel();
}

void ClipWheelHUD::show(const std::vector<Clip>& clips, std::size_t pinnedCount, std::size_t selected) {
    const bool interrupted = phase_ == Phase::pausing || phase_ == Phase::fading;
    model_.clips = clips;
    model_.pinnedCount = pinnedCount;
    model_.selected = selected;
    if (interrupted) {
        // A new slide: the last one's confirmation is over.
        model_.pasted = false;
    }
    view_.setModel(model_);
    ++generation_;
    if (!view_.isVisible()) {
        if (auto frame = view_.mainScreenVisibleFrame()) {
            view_.moveTo({frame->minX() + frame->width / 2 - panelWidth / 2,
                          frame->minY() + frame->height / 2 - panelHeight / 2});
            view_.orderFront();
            phase_ = Phase::shown;
        }
    } else {
        if (interrupted) {
            view_.orderFront();
        }
        phase_ = Phase::shown;
    }
    hideWork_.cancel();
    hideWork_ = main_.postAfter(hideDelay, lifetime_, [this] { hide(false); });
}

void ClipWheelHUD::hide(bool pasted) {
    hideWork_.cancel();
    if (!view_.isVisible()) {
        return;
    }
    const int generation = ++generation_;
    if (!pasted) {
        fade(generation);
        return;
    }
    model_.pasted = true;
    view_.setModel(model_);
    phase_ = Phase::pausing;
    main_.postAfter(pastedPause, lifetime_, [this, generation] {
        if (generation_ == generation) {
            fade(generation);
        }
    });
}

void ClipWheelHUD::fade(int generation) {
    phase_ = Phase::fading;
    view_.fadeOut(fadeDuration);
    main_.postAfter(fadeDuration, lifetime_, [this, generation] {
        if (generation_ != generation) {
            return;
        }
        view_.orderOut();
        phase_ = Phase::hidden;
        if (model_.pasted) {
            model_.pasted = false;
            view_.setModel(model_);
        }
    });
}

} // namespace ferlune
