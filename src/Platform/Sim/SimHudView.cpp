#include "SimHudView.h"

namespace ferlune {

void SimHudView::setContent(const std::optional<std::string>& newSymbol, const std::string& newText,
                            std::optional<double> barValue) {
    symbol = newSymbol;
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
