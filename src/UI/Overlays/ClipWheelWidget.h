#pragma once

#include "ClipPreviews.h"
#include "OverlayPanel.h"
#include "Platform/Clipboard/ClipWheelView.h"
#include "Platform/Concurrency/Executor.h"

#include <QEasingCurve>
#include <QPixmap>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class QPainter;
class QPropertyAnimation;

namespace ferlune {

class Clock;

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
    // The glide's frames are timed by `clock` and scheduled on `main`, at most one per refresh of the screen;
    // without them, on the system clock and the Qt main thread.
    explicit ClipWheelWidget(QWidget* parent = nullptr, Executor* previews = nullptr, Executor* main = nullptr,
                             const Clock* clock = nullptr);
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
    // How many card faces have been drawn since the wheel was made: a face is drawn once per clip and look and
    // then reused by every repaint.
    std::size_t facesDrawn() const { return facesDrawn_; }
    // Whether a repaint is scheduled for the next frame.
    bool isFramePending() const { return framePending_; }
    // Seconds between two repaints at most: the refresh interval of the wheel's screen.
    double frameInterval() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A value easing from `from` to `to` over `seconds` from `start`.
    struct Motion {
        double from = 0;
        double to = 0;
        double start = 0;
        double seconds = 0;
        bool running = false;
        QEasingCurve curve;

        void begin(double origin, double target, double time);
        // The value at `time`; stops the motion once it has arrived.
        double valueAt(double time);
    };
    // What a card shows on its face, drawn once at the screen's pixel density and then drawn under the card's tilt.
    struct Face {
        // The icon column and the text, in the card's own coordinates from its top left corner, outside it a margin
        // of `faceMargin`; on a card at rest also its rounded background and its picture.
        QPixmap content;
        bool pictureInContent = false;
        // A picture clip's picture with its rounded corners, at the size it has on a card at rest.
        QPixmap picture;
        QSizeF pictureSize;
        QPointF pictureOrigin;
    };

    QRectF cardArea() const;
    // The panel, its shadow and the header's title: the same on every paint.
    const QPixmap& chrome(qreal ratio);
    void paintCard(QPainter& painter, const Card& card, const QPointF& centre, qreal ratio);
    // `backing`: 0 for the content alone, 1 with a background at rest, 2 with the pasted card's background.
    const Face& face(const Card& card, int backing, qreal ratio);
    static void paintBacking(QPainter& painter, const QRectF& box, bool focused, double pasted);
    void paintContent(QPainter& painter, const Clip& clip, const QRectF& box, bool focused, Face& face);
    QPixmap sourceIcon(const Clip& clip);
    // The text fitted to a card's lines, kept per clip and look.
    const QString& fitted(const Clip& clip, bool focused, int width);
    // Forgets the drawn faces; the next paint draws them again.
    void dropFaces();
    // Asks for one repaint at the next frame; repeated asks before it come to one.
    void requestFrame();
    void drawFrame();
    // Brings the glide and the paste's easing to `now`.
    void advance(double now);

    ClipWheelModel model_;
    // The selection as drawn: it glides to model_.selected.
    double position_ = 0;
    // 0 … 1: how far the focused card has taken its pasted look.
    double pastedLook_ = 0;
    bool translucent_ = true;
    std::unique_ptr<Executor> ownMain_;
    Executor* frames_;
    const Clock* clock_;
    Motion glide_;
    Motion pastedEase_;
    bool framePending_ = false;
    DelayedTask frame_;
    double lastFrame_ = -1e9;
    QPropertyAnimation* fade_;
    std::map<std::string, QPixmap> icons_;
    ClipPreviews previews_;
    // Fitted texts by clip id and look (focused or not).
    std::map<std::pair<std::string, bool>, QString> fitted_;
    // Faces by clip id, look (focused or not), favourite mark and backing, all at `faceRatio_`.
    std::map<std::tuple<std::string, bool, bool, int>, Face> faces_;
    qreal faceRatio_ = 0;
    std::size_t facesDrawn_ = 0;
    QPixmap chrome_;
};

} // namespace ferlune
