#include "HUD.h"

#include "HudView.h"

#include <algorithm>

namespace ferlune {

HUD::HUD(HudView& view, Executor& main) : view_(view), main_(main) {}

HUD::~HUD() {
    hideWork_.cancel();
}

void HUD::show(const std::optional<HudImage>& image, const std::string& text, std::optional<double> level) {
    std::optional<double> bar;
    if (level) {
        bar = std::clamp(*level, 0.0, 1.0) * 100;
    }
    view_.setContent(image, text, bar);
    if (auto frame = view_.mainScreenVisibleFrame()) {
        double x = frame->minX() + frame->width / 2 - panelSize / 2;
        double y = frame->maxY() - heightShare * frame->height - panelSize;
        view_.moveTo({x, y});
    }
    ++generation_;
    if (!view_.isVisible() || fading_) {
        fading_ = false;
        view_.orderFront();
    }
    view_.announce(text);
    hideWork_.cancel();
    int generation = generation_;
    hideWork_ = main_.postAfter(hideDelay, lifetime_, [this, generation] { autoHide(generation); });
}

void HUD::autoHide(int generation) {
    if (generation != generation_) {
        return;
    }
    if (view_.prefersReducedMotion()) {
        view_.orderOut();
        return;
    }
    fading_ = true;
    view_.fadeOut(fadeDuration);
    main_.postAfter(fadeDuration, lifetime_, [this, generation] {
        if (generation_ == generation && fading_) {
            fading_ = false;
            view_.orderOut();
        }
    });
}

} // namespace ferlune
