#include "ClipWheelWidget.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/PictureCopy.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

namespace ferlune {

namespace {

const QColor textColour(Qt::white);
const QColor starColour(255, 204, 0);

// A compositor owns the _NET_WM_CM_S0 selection; without one the X server draws transparent pixels black.
bool compositorRunning() {
    auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        // Not on X11 (offscreen pictures keep their alpha).
        return true;
    }
    xcb_connection_t* connection = x11->connection();
    static constexpr char name[] = "_NET_WM_CM_S0";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_NONE) {
        return false;
    }
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

} // namespace

struct ClipWheelWidget::Handoff {
    std::mutex lock;
    // The main thread comes by at the glide's next frame: a frame drawn meanwhile waits here for it.
    bool collect = false;
    std::optional<Drawing> drawn;
};

ClipWheelWidget::Placement ClipWheelWidget::placement(double distance) {
    // The look at whole distances 0, 1, 2 and 3 (3: gone); in between, the cards blend.
    struct Stop {
        double height, scale, tilt, offset, opacity;
    };
    static constexpr Stop stops[] = {
        {focusedCardHeight, 1.0, 0, 0, 1.0},
        {cardHeight, 0.86, 24, rowHeight + 34, 0.55},
        {cardHeight, 0.82, 48, 2 * rowHeight + 34, 0.22},
        {cardHeight, 0.78, 72, 3 * rowHeight + 34, 0.0},
    };
    const double away = std::min(std::abs(distance), static_cast<double>(cardReach));
    const auto lower = static_cast<std::size_t>(std::floor(away));
    const std::size_t upper = std::min<std::size_t>(lower + 1, std::size(stops) - 1);
    const double t = away - static_cast<double>(lower);
    const Stop& a = stops[lower];
    const Stop& b = stops[upper];
    const double sign = distance < 0 ? -1 : 1;
    Placement place;
    place.height = std::lerp(a.height, b.height, t);
    place.scale = std::lerp(a.scale, b.scale, t);
    // Cards above tilt their top edge away, cards below their bottom edge.
    place.tiltDegrees = -sign * std::lerp(a.tilt, b.tilt, t);
    place.offset = sign * std::lerp(a.offset, b.offset, t);
    place.opacity = std::lerp(a.opacity, b.opacity, t);
    place.stacking = 10 - static_cast<int>(std::lround(away));
    return place;
}

void ClipWheelWidget::Motion::begin(double origin, double target, double time) {
    from = origin;
    to = target;
    start = time;
    running = true;
}

double ClipWheelWidget::Motion::valueAt(double time) {
    if (!running) {
        return to;
    }
    const double progress = seconds <= 0 ? 1 : std::clamp((time - start) / seconds, 0.0, 1.0);
    if (progress >= 1) {
        running = false;
        return to;
    }
    return std::lerp(from, to, curve.valueForProgress(progress));
}

ClipWheelWidget::ClipWheelWidget() : ClipWheelWidget(Services{}) {}

ClipWheelWidget::ClipWheelWidget(Services services, QWidget* parent)
    : OverlayPanel(parent), ownMain_(services.main == nullptr ? std::make_unique<MainQueue>() : nullptr),
      frames_(services.main != nullptr ? services.main : ownMain_.get()),
      clock_(services.clock != nullptr ? services.clock : &SystemClock::shared()),
      fade_(new QPropertyAnimation(this, "windowOpacity", this)),
      // The largest picture a card draws (a focused card's), at the screen's pixel density.
      previews_(QSize(static_cast<int>(ClipWheelFrame::cardWidth), 120) *
                    (qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0),
                services.previews, services.main, [this] { lookChanged(); }),
      drawing_(services.main != nullptr ? services.drawing : nullptr),
      away_(drawing_ != nullptr ? std::make_shared<ClipWheelFrame>() : nullptr), handoff_(std::make_shared<Handoff>()) {
    setFixedSize(panelWidth, panelHeight);
    translucent_ = compositorRunning();
    // A spring that settles with a slight overshoot.
    glide_.curve = QEasingCurve(QEasingCurve::OutBack);
    glide_.curve.setOvershoot(0.6);
    glide_.seconds = glideMilliseconds / 1000.0;
    pastedEase_.curve = QEasingCurve(QEasingCurve::OutQuad);
    pastedEase_.seconds = pastedMilliseconds / 1000.0;
}

ClipWheelWidget::~ClipWheelWidget() {
    frame_.cancel();
}

std::size_t ClipWheelWidget::facesDrawn() const {
    return here_.facesDrawn() + (away_ ? away_->facesDrawn() : 0);
}

double ClipWheelWidget::frameInterval() const {
    const QScreen* shownOn = screen();
    const double rate = shownOn != nullptr && shownOn->refreshRate() >= 1 ? shownOn->refreshRate() : 60;
    return 1 / rate;
}

void ClipWheelWidget::requestFrame() {
    if (framePending_) {
        return;
    }
    framePending_ = true;
    const double wait = std::max(0.0, lastFrame_ + frameInterval() - clock_->now());
    frame_ = frames_->after(wait, [this] { drawFrame(); });
}

void ClipWheelWidget::drawFrame() {
    framePending_ = false;
    lastFrame_ = clock_->now();
    advance(lastFrame_);
    // Asked for first: a frame drawn from now on waits for it.
    if (glide_.running || pastedEase_.running) {
        requestFrame();
    }
    if (drawing_ == nullptr) {
        update();
        return;
    }
    // The frame drawn since the glide's last frame is shown now, and the next one drawn after it (already on its
    // way when the wheel changed while the frame was drawn).
    bool drawingNow = false;
    if (std::optional<Drawing> drawn = collectDrawn()) {
        // frameDrawn() starts the next frame itself when the wheel changed while this one was drawn.
        drawingNow = drawAgain_;
        frameDrawn(std::move(drawn->snapshot), std::move(drawn->image), drawn->hidings);
    }
    if (!drawingNow) {
        drawAway();
    }
}

std::optional<ClipWheelWidget::Drawing> ClipWheelWidget::collectDrawn() {
    const std::lock_guard guard(handoff_->lock);
    handoff_->collect = false;
    return std::exchange(handoff_->drawn, std::nullopt);
}

void ClipWheelWidget::drawAway() {
    if (inFlight_) {
        drawAgain_ = true;
        return;
    }
    inFlight_ = true;
    drawAgain_ = false;
    {
        // With a frame of the glide to come, the main thread picks the picture up then.
        const std::lock_guard guard(handoff_->lock);
        handoff_->collect = framePending_;
    }
    drawing_->async([this, lifetime = lifetime_.token(), main = frames_, frame = away_, handoff = handoff_,
                     snapshot = snapshot(devicePixelRatioF()), hidings = hidings_]() mutable {
        QImage image = frame->draw(snapshot);
        {
            const std::lock_guard guard(handoff->lock);
            if (handoff->collect) {
                handoff->drawn = Drawing{std::move(snapshot), std::move(image), hidings};
                return;
            }
        }
        main->post(lifetime, [this, snapshot = std::move(snapshot), image = std::move(image), hidings]() mutable {
            frameDrawn(std::move(snapshot), std::move(image), hidings);
        });
    });
}

void ClipWheelWidget::frameDrawn(ClipWheelFrame::Snapshot snapshot, QImage image, std::uint64_t hidings) {
    inFlight_ = false;
    if (hidings == hidings_) {
        // The screen shows the frame before, if any: only what changed since is copied.
        const QRegion changed = drawn_ ? snapshot.changedFrom(drawn_->snapshot) : QRegion(rect());
        drawn_ = Drawn{std::move(snapshot), std::move(image)};
        update(changed);
        // Not with the frame of what it showed before, when one of what it shows now is to follow.
        if (showWhenDrawn_ &&
            (!drawAgain_ || drawn_->snapshot.drawsTheSameAs(ClipWheelWidget::snapshot(devicePixelRatioF())))) {
            showWhenDrawn_ = false;
            show();
            raise();
        }
    }
    if (drawAgain_) {
        drawAway();
    }
}

void ClipWheelWidget::lookChanged() {
    ++look_;
    requestFrame();
}

void ClipWheelWidget::advance(double now) {
    if (glide_.running) {
        position_ = glide_.valueAt(now);
    }
    if (pastedEase_.running) {
        pastedLook_ = pastedEase_.valueAt(now);
    }
}

void ClipWheelWidget::setModel(const ClipWheelModel& model) {
    // A clip's id stands for its content: the same ids are the same cards.
    const bool sameCards = std::equal(model.clips.begin(), model.clips.end(), model_.clips.begin(), model_.clips.end(),
                                      [](const Clip& a, const Clip& b) { return a.id == b.id; });
    if (sameCards && model.pinnedCount == model_.pinnedCount && model.selected == model_.selected &&
        model.pasted == model_.pasted) {
        return;
    }
    const bool wasPasted = model_.pasted;
    const double now = clock_->now();
    // Glide on from where the cards are now, between two frames too.
    advance(now);
    model_ = model;
    const auto target = static_cast<double>(model_.selected);
    glide_.running = false;
    if (sameCards && QWidget::isVisible() && target != position_) {
        glide_.begin(position_, target, now);
    } else {
        // New cards have no places to glide from.
        position_ = target;
    }
    if (!sameCards) {
        previews_.keepOnly(model_.clips);
        // What the cards show is new.
        ++look_;
    }
    if (model_.pasted && !wasPasted) {
        pastedEase_.begin(0, 1, now);
    } else if (!model_.pasted) {
        pastedEase_.running = false;
        pastedLook_ = 0;
    }
    requestFrame();
}

void ClipWheelWidget::settle() {
    glide_.running = false;
    pastedEase_.running = false;
    position_ = static_cast<double>(model_.selected);
    pastedLook_ = model_.pasted ? 1 : 0;
    if (drawing_ != nullptr) {
        drawAway();
    }
    update();
}

void ClipWheelWidget::moveTo(Point topLeft) {
    move(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)));
}

void ClipWheelWidget::orderFront() {
    fade_->stop();
    if (windowOpacity() != 1.0) {
        setWindowOpacity(1.0);
    }
    // A wheel on screen stays mapped and in front, also when a fade was cancelled.
    if (QWidget::isVisible()) {
        return;
    }
    if (drawing_ != nullptr && !(drawn_ && drawn_->snapshot.drawsTheSameAs(snapshot(devicePixelRatioF())))) {
        // Mapped once a frame of what it shows is drawn on the drawing queue, a few milliseconds on: the main
        // thread then only copies it, where it would otherwise draw every card and picture itself.
        showWhenDrawn_ = true;
        drawAway();
        return;
    }
    show();
    raise();
}

void ClipWheelWidget::orderOut() {
    showWhenDrawn_ = false;
    fade_->stop();
    hide();
}

void ClipWheelWidget::fadeOut(double seconds) {
    // Not on screen yet: there is nothing to fade.
    showWhenDrawn_ = false;
    fade_->stop();
    fade_->setDuration(static_cast<int>(seconds * 1000));
    fade_->setStartValue(windowOpacity());
    fade_->setEndValue(0.0);
    fade_->start();
}

std::vector<ClipWheelWidget::Card> ClipWheelWidget::cards() const {
    std::vector<Card> shown;
    for (std::size_t i = 0; i < model_.clips.size(); ++i) {
        const double distance = static_cast<double>(i) - position_;
        // At rest only the two neighbours on either side show; while gliding, a card leaving fades out.
        if (std::abs(distance) >= cardReach || (!glide_.running && std::abs(distance) > cardReach - 1)) {
            continue;
        }
        const bool focused = i == model_.selected;
        shown.push_back(Card{i, placement(distance), focused, i < model_.pinnedCount});
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Card& a, const Card& b) { return a.placement.stacking < b.placement.stacking; });
    return shown;
}

QString ClipWheelWidget::counterText() const {
    return tr("%1 / %2").arg(model_.selected + 1).arg(model_.clips.size());
}

QString ClipWheelWidget::footerText() const {
    return model_.pasted ? tr("Pasted") : tr("Lift your finger to paste");
}

QString ClipWheelWidget::shownText(const Clip& clip) {
    return previews_.preview(clip).text;
}

QString ClipWheelWidget::characterCount(const Clip& clip) {
    const ClipPreviews::Preview& preview = previews_.preview(clip);
    return preview.ready ? tr("%1 characters").arg(preview.characters) : QString();
}

QString ClipWheelWidget::imageFallback(const Clip& clip) {
    const ClipPreviews::Preview& preview = previews_.preview(clip);
    return !clip.item.isText() && preview.ready && preview.thumbnail.isNull() ? tr("Image") : QString();
}

QImage ClipWheelWidget::sourceIcon(const QString& name) {
    auto found = icons_.find(name);
    if (found != icons_.end()) {
        return found->second;
    }
    const QPixmap icon =
        name.isEmpty() ? IconProvider::symbol(QStringLiteral("doc.on.clipboard"), 20, textColour, devicePixelRatioF())
                       : IconProvider::appIcon(name, ClipWheelFrame::iconSize);
    return icons_.emplace(name, icon.toImage()).first->second;
}

void ClipWheelWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::FontChange) {
        lookChanged();
    }
    OverlayPanel::changeEvent(event);
}

void ClipWheelWidget::hideEvent(QHideEvent* event) {
    // Shown again, the wheel may show other cards: it starts with none of the frames drawn before.
    drawn_.reset();
    ++hidings_;
    OverlayPanel::hideEvent(event);
}

ClipWheelFrame::Snapshot ClipWheelWidget::snapshot(qreal ratio) {
    if (titleSymbol_.isNull() || titleSymbol_.devicePixelRatio() != ratio) {
        titleSymbol_ = IconProvider::symbol(QStringLiteral("doc.on.clipboard"), 16, textColour, ratio).toImage();
        star_ = IconProvider::symbol(QStringLiteral("star.fill"), 11, starColour, ratio).toImage();
    }
    ClipWheelFrame::Snapshot made;
    made.size = QSizeF(size());
    made.ratio = ratio;
    made.translucent = translucent_;
    made.title = tr("Clipboard");
    made.titleSymbol = titleSymbol_;
    made.star = star_;
    made.counter = counterText();
    made.footer = footerText();
    made.pasted = model_.pasted;
    made.pastedLook = pastedLook_;
    made.look = look_;
    for (const Card& card : cards()) {
        const Clip& clip = model_.clips[card.index];
        ClipWheelFrame::Content content;
        content.id = clip.id.string();
        content.isText = clip.item.isText();
        // The icon's name comes with the preview, read off the main thread; until then the card shows the
        // clipboard's.
        content.icon = sourceIcon(previews_.preview(clip).sourceIcon);
        if (content.isText) {
            content.text = shownText(clip);
            content.characters = card.focused ? characterCount(clip) : QString();
        } else {
            content.picture = previews_.preview(clip).thumbnail;
            content.fallback = imageFallback(clip);
        }
        made.cards.push_back(ClipWheelFrame::Card{.placement = card.placement,
                                                  .focused = card.focused,
                                                  .pinned = card.pinned,
                                                  .content = std::move(content)});
    }
    return made;
}

void ClipWheelWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The density of what is painted on: the screen's, or a picture's when the wheel is rendered into one.
    const QPaintDevice* device = painter.paintEngine()->paintDevice();
    const qreal ratio = device->devicePixelRatioF();
    const bool onScreen = backingStore() != nullptr && device == backingStore()->paintDevice();
    const bool drawnAtRatio = drawn_ && drawn_->snapshot.ratio == ratio;
    const auto copyDrawn = [&] {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        copyPicture(painter, event->region(), QPointF(0, 0), drawn_->image);
    };
    // On screen, while the next frame is on its way, the latest one drawn stands in for it.
    if (drawnAtRatio && onScreen && (inFlight_ || framePending_)) {
        copyDrawn();
        return;
    }
    const ClipWheelFrame::Snapshot now = snapshot(ratio);
    if (drawnAtRatio && drawn_->snapshot.drawsTheSameAs(now)) {
        copyDrawn();
        return;
    }
    // The screen shows none of the frames drawn: the next one is copied whole.
    if (onScreen) {
        drawn_.reset();
    }
    here_.paint(painter, now);
}

} // namespace ferlune
