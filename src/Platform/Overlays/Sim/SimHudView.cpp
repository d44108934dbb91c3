#include "SimHudView.h"

namespace ferlune {

void SimHudView::setContent(const std::optional<HudImage>& newImage, const std::string& newText,
                            std::optional<double> barValue) {
    symbol = newImage ? std::optional(newImage->symbol) : std::nullopt;
    artwork = newImage ? newImage->artwork : std::vector<std::uint8_t>();
    text = newText;
    bar = barValue;
}

void SimHudView::orderFront() {
    visible = true;
    alpha = 1;
    ++frontCount;
}

void SimHudView::orderOut() {
    visible = false;
}

void SimHudView::fadeOut(double) {
    alpha = 0;
    ++fades;
}

} // namespace ferlune
