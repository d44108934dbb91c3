#include "HUD.h"

#include "HudView.h"

#include <algorithm>

namespace ferlune {

HUD::HUD(HudView& view, Executor& main) : view_(view), main_(main), self_(std::make_shared<HUD*>(this)) {}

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
    std::weak_ptr<HUD*> weak = self_;
    int generation = generation_;
    hideWork_ = main_.after(hideDelay, [weak, generation] {
        if (auto self = weak.lock()) {
            (*self)->autoHide(generation);
        }
    });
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
    std::weak_ptr<HUD*> weak = self_;
    main_.after(fadeDuration, [weak, generation] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        HUD& hud = **self;
        if (hud.generation_ == generation && hud.fading_) {
            hud.fading_ = false;
            hud.view_.orderOut();
        }
    });
}

} // namespace ferlune
