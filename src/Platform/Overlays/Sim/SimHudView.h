#pragma once

#include "Platform/Overlays/HudView.h"

#include <vector>

namespace ferlune {

// The display's window on the simulated desktop: records what it shows and where.
class SimHudView final : public HudView {
public:
    void setContent(const std::optional<HudImage>& newImage, const std::string& newText,
                    std::optional<double> barValue) override;
    std::optional<Rect> mainScreenVisibleFrame() override { return screen; }
    void moveTo(Point topLeft) override { position = topLeft; }
    bool isVisible() const override { return visible; }
    void orderFront() override;
    void orderOut() override;
    void fadeOut(double seconds) override;
    bool prefersReducedMotion() const override { return reducedMotion; }
    void announce(const std::string& said) override { announcements.push_back(said); }

    // The shown image's symbol (none without an image) and artwork bytes (empty without artwork).
    std::optional<std::string> symbol;
    std::vector<std::uint8_t> artwork;
    std::string text;
    std::optional<double> bar;
    std::optional<Rect> screen = Rect{0, 0, 1440, 900};
    std::optional<Point> position;
    bool visible = false;
    // Jumps to 0 when a fade starts: the view's animation is not simulated.
    double alpha = 0;
    bool reducedMotion = false;
    int frontCount = 0;
    int fades = 0;
    std::vector<std::string> announcements;
};

} // namespace ferlune
