#pragma once

#include "OverlayPanel.h"
#include "Platform/Overlays/AppStripView.h"

#include <QPixmap>

#include <map>
#include <string>
#include <tuple>

class QHBoxLayout;
class QLabel;

namespace ferlune {

// The favourite-applications strip's window: the icons in a row over the selected application's name; its size
// follows its content.
class AppStripWidget final : public OverlayPanel, public AppStripView {
public:
    // The name's size at the default font.
    static constexpr int labelPixels = 15;

    explicit AppStripWidget(QWidget* parent = nullptr);

    void setContent(const std::vector<Item>& items, const std::string& label) override;
    std::optional<Size> fittingSize() override;
    std::optional<Rect> mainScreenVisibleFrame() override { return screenUnderPointer(); }
    void moveTo(Point topLeft) override;
    void orderFront() override;
    void orderOut() override;

    QLabel* nameLabel() const { return label_; }
    QHBoxLayout* iconRow() const { return row_; }

private:
    // An icon as drawn at one size and opacity.
    using IconKey = std::tuple<std::string, int, double>;

    QPixmap iconFor(const std::string& name, int size, double alpha);

    QHBoxLayout* row_;
    QLabel* label_;
    // The icons of the strip on screen: a step draws none of them again.
    std::map<IconKey, QPixmap> icons_;
};

} // namespace ferlune
