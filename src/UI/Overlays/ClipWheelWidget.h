#pragma once

#include "ClipPreviews.h"
#include "OverlayPanel.h"
#include "Platform/Clipboard/ClipWheelView.h"

#include <QPixmap>

#include <map>
#include <string>
#include <vector>

class QPainter;
class QPropertyAnimation;
class QVariantAnimation;

namespace ferlune {

class Executor;

// The clip wheel's window: a header with the position, a drum of up to five cards (the focused clip large in the
// middle, its neighbours above and below tilted away) and a footer that says what lifting the finger does.
class ClipWheelWidget final : public OverlayPanel, public ClipWheelView {
public:
    static constexpr int panelWidth = 460;
    static constexpr int panelHeight = 430;
    // The vertical spacing unit of the cards.
    static constexpr double rowHeight = 92;
    static constexpr double cardWidth = 400;
    static constexpr double focusedCardHeight = 150;
    static constexpr double cardHeight = 78;
    // Cards this many places or more from the focused one are not drawn.
    static constexpr int cardReach = 3;
    // Distance of the eye from the cards, in pixels, for their tilt.
    static constexpr double perspectiveDistance = 420;
    static constexpr int glideMilliseconds = 320;
    static constexpr int pastedMilliseconds = 150;

    // How one card is drawn, `distance` places from the focused one (fractional while the cards glide).
    struct Placement {
        double height = 0;
        double scale = 1;
        // Rotation about the horizontal axis through the card's centre.
        double tiltDegrees = 0;
        // Of the card's centre from the centre of the cards' area.
        double offset = 0;
        double opacity = 1;
        int stacking = 0;

        friend bool operator==(const Placement&, const Placement&) = default;
    };
    static Placement placement(double distance);

    struct Card {
        std::size_t index = 0;
        Placement placement;
        bool focused = false;
        bool pinned = false;
    };

    // The cards' texts and pictures are made on `previews` and handed to `main`; without them, as they are drawn.
    explicit ClipWheelWidget(QWidget* parent = nullptr, Executor* previews = nullptr, Executor* main = nullptr);
    ~ClipWheelWidget() override;

    void setModel(const ClipWheelModel& model) override;
    std::optional<Rect> mainScreenVisibleFrame() override { return screenUnderPointer(); }
    void moveTo(Point topLeft) override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void orderFront() override;
    void orderOut() override;
    void fadeOut(double seconds) override;

    // The cards drawn now, back to front.
    std::vector<Card> cards() const;
    // "3 / 7".
    QString counterText() const;
    QString footerText() const;
    // What a text card shows: the text without the blanks around it, and, focused, how many characters it has;
    // empty while the card's preview is being made.
    QString shownText(const Clip& clip);
    QString characterCount(const Clip& clip);
    // The previews the wheel holds: those of the clips it shows.
    ClipPreviews& previews() { return previews_; }
    // The words a card shows in place of a picture: "Image" for bytes that do not decode; empty otherwise.
    QString imageFallback(const Clip& clip);
    // Ends the running glide and the paste's easing at once.
    void settle();
    // Whether the wheel is drawn with translucent corners and shadow (a compositor runs) or opaque.
    bool isTranslucent() const { return translucent_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF cardArea() const;
    void paintCard(QPainter& painter, const Card& card, const QPointF& centre);
    void paintContent(QPainter& painter, const Clip& clip, const QRectF& box, bool focused);
    QPixmap sourceIcon(const Clip& clip);
    // The text fitted to a card's lines, kept per clip and look.
    const QString& fitted(const Clip& clip, bool focused, int width);

    ClipWheelModel model_;
    // The selection as drawn: it glides to model_.selected.
    double position_ = 0;
    // 0 … 1: how far the focused card has taken its pasted look.
    double pastedLook_ = 0;
    bool translucent_ = true;
    QVariantAnimation* glide_;
    QVariantAnimation* pastedEase_;
    QPropertyAnimation* fade_;
    std::map<std::string, QPixmap> icons_;
    ClipPreviews previews_;
    // Fitted texts by clip id and look (focused or not).
    std::map<std::pair<std::string, bool>, QString> fitted_;
};

} // namespace ferlune
