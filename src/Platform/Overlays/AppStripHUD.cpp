#include "AppStripHUD.h"

#include "AppStripView.h"
#include "Platform/Desktop/DesktopEntry.h"

namespace ferlune {

AppStripHUD::AppStripHUD(AppStripView& view, Executor& main)
    : view_(view), main_(main), self_(std::make_shared<AppStripHUD*>(this)) {}

AppStripHUD::~AppStripHUD() {
    hideWork_.cancel();
}

std::string AppStripHUD::displayName(const std::string& path) {
    std::string name;
    if (auto entry = DesktopEntry::read(path); entry && !entry->name.empty()) {
        name = entry->name;
    } else {
        auto slash = path.find_last_of('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    static constexpr std::string_view suffix = ".desktop";
    for (auto at = name.find(suffix); at != std::string::npos; at = name.find(suffix, at)) {
        name.erase(at, suffix.size());
    }
    return name;
}

void AppStripHUD::show(const std::vector<std::string>& apps, std::size_t selected) {
    if (selected >= apps.size()) {
        return;
    }
    std::vector<AppStripView::Item> items;
    items.reserve(apps.size());
    for (std::size_t i = 0; i < apps.size(); ++i) {
        auto entry = DesktopEntry::read(apps[i]);
        bool isSelected = i == selected;
        items.push_back({entry ? entry->icon : std::string(), isSelected ? selectedIconSize : otherIconSize,
                         isSelected ? 1.0 : otherIconAlpha});
    }
    view_.setContent(items, displayName(apps[selected]));
    auto size = view_.fittingSize().value_or(AppStripView::Size{fallbackWidth, fallbackHeight});
    if (auto frame = view_.mainScreenVisibleFrame()) {
        double x = frame->minX() + frame->width / 2 - size.width / 2;
        double y = frame->maxY() - heightShare * frame->height - size.height;
        view_.moveTo({x, y});
    }
    ++generation_;
    view_.orderFront();
    scheduleOrderOut(hideDelay);
}

void AppStripHUD::hide() {
    scheduleOrderOut(quickHideDelay);
}

void AppStripHUD::scheduleOrderOut(double delay) {
    hideWork_.cancel();
    std::weak_ptr<AppStripHUD*> weak = self_;
    int generation = generation_;
    hideWork_ = main_.after(delay, [weak, generation] {
        auto self = weak.lock();
        if (self && (*self)->generation_ == generation) {
            (*self)->view_.orderOut();
        }
    });
}

} // namespace ferlune
