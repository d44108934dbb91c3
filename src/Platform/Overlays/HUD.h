#pragma once

#include "HudImage.h"
#include "Platform/Concurrency/Executor.h"

#include <memory>
#include <optional>
#include <string>

namespace ferlune {

class HudView;

// The on-screen display that confirms what an action did, hiding itself shortly after the last show. Main thread.
class HUD {
public:
    static constexpr double panelSize = 200;
    // Height of the panel's bottom edge above the bottom of the usable screen, as a share of its height.
    static constexpr double heightShare = 0.14;
    static constexpr double hideDelay = 1.1;
    static constexpr double fadeDuration = 0.25;

    HUD(HudView& view, Executor& main);
    ~HUD();

    HUD(const HUD&) = delete;
    HUD& operator=(const HUD&) = delete;

    // `level` 0 ... 1 shows the bar; none hides it. No image clears the picture.
    void show(const std::optional<HudImage>& image, const std::string& text, std::optional<double> level);
    // The common case: one of the program's symbols.
    void show(const std::string& symbol, const std::string& text, std::optional<double> level) {
        show(HudImage{symbol, {}}, text, level);
    }

private:
    void autoHide(int generation);

    HudView& view_;
    Executor& main_;
    DelayedTask hideWork_;
    // Counts shows; a fade that finishes after a newer show must not take the panel away.
    int generation_ = 0;
    bool fading_ = false;
    Lifetime lifetime_;
};

} // namespace ferlune
