#include "ClipWheelHUD.h"

#include "ClipWheelView.h"

namespace ferlune {

ClipWheelHUD::ClipWheelHUD(ClipWheelView& view, Executor& main)
    : view_(view), main_(main), self_(std::make_shared<ClipWheelHUD*>(this)) {}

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
    std::weak_ptr<ClipWheelHUD*> weak = self_;
    hideWork_ = main_.after(hideDelay, [weak] {
        if (auto self = weak.lock()) {
            (*self)->hide(false);
        }
    });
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
    std::weak_ptr<ClipWheelHUD*> weak = self_;
    main_.after(pastedPause, [weak, generation] {
        if (auto self = weak.lock(); self && (*self)->generation_ == generation) {
            (*self)->fade(generation);
        }
    });
}

void ClipWheelHUD::fade(int generation) {
    phase_ = Phase::fading;
    view_.fadeOut(fadeDuration);
    std::weak_ptr<ClipWheelHUD*> weak = self_;
    main_.after(fadeDuration, [weak, generation] {
        auto self = weak.lock();
        if (!self || (*self)->generation_ != generation) {
            return;
        }
        ClipWheelHUD& hud = **self;
        hud.view_.orderOut();
        hud.phase_ = Phase::hidden;
        if (hud.model_.pasted) {
            hud.model_.pasted = false;
            hud.view_.setModel(hud.model_);
        }
    });
}

} // namespace ferlune
