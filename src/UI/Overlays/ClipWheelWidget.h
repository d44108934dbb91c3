#pragma once

#include "ClipPreviews.h"
#include "ClipWheelFrame.h"
#include "OverlayPanel.h"
#include "Platform/Clipboard/ClipWheelView.h"
#include "Platform/Concurrency/Executor.h"

#include <QEasingCurve>
#include <QImage>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPropertyAnimation;

namespace ferlune {

class Clock;

// The clip wheel's window: a header with the position, a drum of up to five cards (the focused clip large in the
// middle, its neighbours above and below tilted away) and a footer that says what lifting the finger does. The
// glide is timed here, on the main thread; its pictures are drawn by ClipWheelFrame on a drawing queue, and a
// repaint copies the latest one. While the glide goes on, a picture drawn is picked up by the main thread at the
// glide's next frame, one refresh later, rather than sent back at once: the main thread then wakes once per frame
// of the glide, not twice.
class ClipWheelWidget final : public OverlayPanel, public ClipWheelView {
public:
    static constexpr int panelWidth = ClipWheelFrame::panelWidth;
    static constexpr int panelHeight = ClipWheelFrame::panelHeight;
    // The vertical spacing unit of the cards.
    static constexpr double rowHeight = 92;
    static constexpr double focusedCardHeight = ClipWheelFrame::focusedCardHeight;
    static constexpr double cardHeight = ClipWheelFrame::cardHeight;
    // Cards this many places or more from the focused one are not drawn.
    static constexpr int cardReach = 3;
    static constexpr int glideMilliseconds = 320;
    static constexpr int pastedMilliseconds = 150;

    // How one card is drawn, `distance` places from the focused one.
    using Placement = ClipWheelFrame::Placement;
    static Placement placement(double distance);

    struct Card {
        std::size_t index = 0;
        Placement placement;
        bool focused = false;
        bool pinned = false;
    };

    struct Services {
        // The cards' texts and pictures are made on `previews` and handed to `main`; without them, as they are
        // drawn.
        Executor* previews = nullptr;
        // The glide's frames are timed by `clock` and scheduled on `main`, at most one per refresh of the screen;
        // without them, on the system clock and the Qt main thread.
        Executor* main = nullptr;
        const Clock* clock = nullptr;
        // Where the frames are drawn, to be handed to `main` and copied to the screen; without it (or `main`),
        // each repaint draws its frame itself.
        Executor* drawing = nullptr;
    };

    ClipWheelWidget();
    explicit ClipWheelWidget(Services services, QWidget* parent = nullptr);
    ~ClipWheelWidget() override;

    void setModel(const ClipWheelModel& model) override;
    std::optional<Rect> mainScreenVisibleFrame() override { return screenUnderPointer(); }
    void moveTo(Point topLeft) override;
    // Also while it waits for its first frame to be drawn before it is mapped.
    bool isVisible() const override { return QWidget::isVisible() || showWhenDrawn_; }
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
    // How many card faces have been drawn since the wheel was made, here and on the drawing queue: a face is drawn
    // once per clip and look and then reused by every frame.
    std::size_t facesDrawn() const;
    // How many frames repaints drew themselves rather than copying one drawn on the drawing queue.
    std::size_t framesDrawnInRepaints() const { return here_.framesDrawn(); }
    std::size_t facesKeptInRepaints() const { return here_.facesKept(); }
    // Whether a repaint is scheduled for the next frame.
    bool isFramePending() const { return framePending_; }
    // Whether a frame is being drawn on the drawing queue.
    bool isFrameInFlight() const { return inFlight_; }
    // Seconds between two repaints at most: the refresh interval of the wheel's screen.
    double frameInterval() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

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
    // What the wheel shows now, to be drawn at `ratio`.
    ClipWheelFrame::Snapshot snapshot(qreal ratio);
    // The icon named by a clip's source application, the clipboard's for none.
    QImage sourceIcon(const QString& name);
    // What the cards show may have changed: their faces are drawn again.
    void lookChanged();
    // Asks for one repaint at the next frame; repeated asks before it come to one.
    void requestFrame();
    void drawFrame();
    // Hands the drawing queue a snapshot of the wheel now; one in flight at a time, the latest state after it.
    void drawAway();
    // A frame drawn on the drawing queue, with how often the wheel had been hidden when it was asked for.
    struct Drawing {
        ClipWheelFrame::Snapshot snapshot;
        QImage image;
        std::uint64_t hidings = 0;
    };
    // The frame drawn and left for this frame of the glide, if any; from now on a frame drawn is sent back.
    std::optional<Drawing> collectDrawn();
    // `hidings`: how often the wheel had been hidden when the frame was asked for.
    void frameDrawn(ClipWheelFrame::Snapshot snapshot, QImage image, std::uint64_t hidings);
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
    // Shown, and mapped once the frame on its way has been drawn.
    bool showWhenDrawn_ = false;
    DelayedTask frame_;
    double lastFrame_ = -1e9;
    QPropertyAnimation* fade_;
    // By the icon's name; the clipboard's own under the empty name.
    std::map<QString, QImage> icons_;
    QImage titleSymbol_;
    QImage star_;
    ClipPreviews previews_;
    std::uint64_t look_ = 0;
    // Draws the frames of repaints that have none ready to copy, on the main thread.
    ClipWheelFrame here_;
    // Draws the frames on the drawing queue; a frame in flight keeps it after the widget has gone.
    Executor* drawing_;
    std::shared_ptr<ClipWheelFrame> away_;
    bool inFlight_ = false;
    // The wheel changed while a frame was in flight: another follows it.
    bool drawAgain_ = false;
    struct Drawn {
        ClipWheelFrame::Snapshot snapshot;
        QImage image;
    };
    // The latest frame drawn on the drawing queue since the wheel was last hidden.
    std::optional<Drawn> drawn_;
    // Between the drawing queue and the main thread: a frame drawn while the main thread is sure to come by for it.
    struct Handoff;
    std::shared_ptr<Handoff> handoff_;
    std::uint64_t hidings_ = 0;
    // Lets frames coming back from the drawing queue know whether the widget is still there.
    Lifetime lifetime_;
};

} // namespace ferlune
