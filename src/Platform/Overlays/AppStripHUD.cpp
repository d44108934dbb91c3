#include "AppStripHUD.h"

#include "AppStripView.h"
#include "Platform/Desktop/DesktopEntry.h"

namespace ferlune {

AppStripHUD::AppStripHUD(AppStripView& view, Executor& reader, Executor& main)
    : view_(view), reader_(reader), main_(main) {}

AppStripHUD::~AppStripHUD() {
    hideWork_.cancel();
}

std::string AppStripHUD::displayName(const std::string& path) {
    return labelOf(path, DesktopEntry::read(path));
}

std::string AppStripHUD::labelOf(const std::string& path, const std::optional<DesktopEntry>& entry) {
    std::string name;
    if (entry && !entry->name.empty()) {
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

std::vector<AppStripHUD::Entry> AppStripHUD::readEntries(const std::vector<std::string>& apps) {
    std::vector<Entry> entries;
    entries.reserve(apps.size());
    for (const std::string& app : apps) {
        const auto entry = DesktopEntry::read(app);
        entries.push_back({entry ? entry->icon : std::string(), labelOf(app, entry)});
    }
    return entries;
}

void AppStripHUD::show(const std::vector<std::string>& apps, std::size_t selected) {
    if (selected >= apps.size()) {
        return;
    }
    selected_ = selected;
    wanted_ = true;
    if (apps == apps_ && entries_) {
        present();
        return;
    }
    if (apps == apps_) {
        // Its entries are on their way.
        return;
    }
    apps_ = apps;
    entries_.reset();
    const int request = ++readRequest_;
    // The reader checks the lifetime before it reads, the main queue before it shows.
    reader_.post(lifetime_, [this, &main = main_, lifetime = lifetime_.token(), request, apps] {
        auto entries = readEntries(apps);
        main.post(lifetime, [this, request, entries = std::move(entries)]() mutable {
            entriesRead(request, std::move(entries));
        });
    });
}

void AppStripHUD::entriesRead(int request, std::vector<Entry> entries) {
    if (request != readRequest_) {
        return;
    }
    entries_ = std::move(entries);
    if (wanted_) {
        present();
    }
}

void AppStripHUD::present() {
    std::vector<AppStripView::Item> items;
    items.reserve(entries_->size());
    for (std::size_t i = 0; i < entries_->size(); ++i) {
        const bool isSelected = i == selected_;
        items.push_back(
            {(*entries_)[i].icon, isSelected ? selectedIconSize : otherIconSize, isSelected ? 1.0 : otherIconAlpha});
    }
    view_.setContent(items, (*entries_)[selected_].name);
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
    wanted_ = false;
    scheduleOrderOut(quickHideDelay);
}

void AppStripHUD::scheduleOrderOut(double delay) {
    hideWork_.cancel();
    int generation = generation_;
    hideWork_ = main_.postAfter(delay, lifetime_, [this, generation] {
        if (generation_ == generation) {
            view_.orderOut();
            // The next slide reads the entries again: applications may have been installed or changed since.
            apps_.clear();
            entries_.reset();
            ++readRequest_;
        }
    });
}

} // namespace ferlune
