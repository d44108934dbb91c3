#pragma once

#include "Platform/Concurrency/Executor.h"
#include "Platform/Desktop/DesktopEntry.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class AppStripView;

// The strip of favourite applications shown while a slide steps through them. Main thread; the applications'
// desktop entries are read on `reader` (files may be slow to come, and a held click waits for the main thread),
// once for a slide's list while the strip stays up.
class AppStripHUD {
public:
    static constexpr double selectedIconSize = 72;
    static constexpr double otherIconSize = 44;
    static constexpr double otherIconAlpha = 0.45;
    static constexpr double fallbackWidth = 300;
    static constexpr double fallbackHeight = 130;
    // Height of the strip's bottom edge above the bottom of the usable screen, as a share of its height.
    static constexpr double heightShare = 0.2;
    static constexpr double hideDelay = 3.0;
    static constexpr double quickHideDelay = 0.35;

    AppStripHUD(AppStripView& view, Executor& reader, Executor& main);
    ~AppStripHUD();

    AppStripHUD(const AppStripHUD&) = delete;
    AppStripHUD& operator=(const AppStripHUD&) = delete;

    // `apps` are the applications' desktop-entry paths; `selected` indexes into them (nothing is shown when it
    // does not). A list not yet read shows once its entries have been read, with the latest selection.
    void show(const std::vector<std::string>& apps, std::size_t selected);
    // Hides the strip shortly, unless it is shown again first.
    void hide();

    // The label of an application: its entry's name, or the file name, without ".desktop".
    static std::string displayName(const std::string& path);

private:
    // What the strip shows of one application.
    struct Entry {
        std::string icon;
        std::string name;
    };
    static std::string labelOf(const std::string& path, const std::optional<DesktopEntry>& entry);
    static std::vector<Entry> readEntries(const std::vector<std::string>& apps);
    void entriesRead(int request, std::vector<Entry> entries);
    void present();
    void scheduleOrderOut(double delay);

    AppStripView& view_;
    Executor& reader_;
    Executor& main_;
    // The list shown or asked for, its entries once read, and the selection to show.
    std::vector<std::string> apps_;
    std::optional<std::vector<Entry>> entries_;
    std::size_t selected_ = 0;
    // Counts reads asked for; an answer for an older one is dropped.
    int readRequest_ = 0;
    // A show waits for its entries; a hide in between cancels it.
    bool wanted_ = false;
    DelayedTask hideWork_;
    // Counts shows; an order-out scheduled before the latest show leaves the strip up.
    int generation_ = 0;
    Lifetime lifetime_;
};

} // namespace ferlune
