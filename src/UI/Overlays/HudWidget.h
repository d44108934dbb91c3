#pragma once

#include "OverlayPanel.h"
#include "Platform/Overlays/HudView.h"

#include <QHash>
#include <QPixmap>
#include <QString>

#include <optional>

class QLabel;
class QPropertyAnimation;

namespace ferlune {

class HudLevelBar;

// The on-screen display's window: symbol, text of at most two lines and a level bar in a 200 × 200 panel, which
// grows with its text where the desktop's font is larger than the default.
class HudWidget final : public OverlayPanel, public HudView {
public:
    // At the default font; the panel is HUD::panelSize square there.
    static constexpr int textPixels = 15;
    static constexpr int symbolSize = 56;
    // Artwork is scaled, keeping its proportions, to fit a square of this edge.
    static constexpr int artworkSize = 96;
    static constexpr int textWidth = 170;
    static constexpr int maxTextLines = 2;
    static constexpr int barWidth = 150;

    explicit HudWidget(QWidget* parent = nullptr);
    ~HudWidget() override;

    void setContent(const std::optional<HudImage>& image, const std::string& text,
                    std::optional<double> barValue) override;
    std::optional<Rect> mainScreenVisibleFrame() override { return screenUnderPointer(); }
    void moveTo(Point topLeft) override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void orderFront() override;
    void orderOut() override;
    void fadeOut(double seconds) override;
    bool prefersReducedMotion() const override;
    void announce(const std::string& text) override;

    // For tests and the screenshot mode.
    QLabel* textLabel() const { return label_; }
    QLabel* symbolLabel() const { return icon_; }
    HudLevelBar* levelBar() const { return bar_; }
    QPropertyAnimation* fadeAnimation() const { return fade_; }

    // The width the text is broken to: `textWidth` at the default font, more with a larger one.
    int textLineWidth() const { return textLineWidth_; }

    // `text` broken into at most `maxLines` lines of `width` pixels; what does not fit is cut at the tail with an
    // ellipsis.
    static QString fitLines(const QString& text, const QFont& font, int width, int maxLines = maxTextLines);

protected:
    void changeEvent(QEvent* event) override;

private:
    QPixmap picture(const HudImage& image);
    // Takes the desktop's font: the text's size, and the panel's and the lines' with it where it is larger.
    void fitToFont();

    // What the labels hold now, so that an unchanged picture or text is not laid out or drawn again.
    std::optional<HudImage> shownImage_;
    bool imageShown_ = false;
    qreal shownRatio_ = 0;
    QString shownText_;
    int textLineWidth_ = textWidth;

    QLabel* icon_;
    QLabel* label_;
    HudLevelBar* bar_;
    QPropertyAnimation* fade_;
};

} // namespace ferlune
