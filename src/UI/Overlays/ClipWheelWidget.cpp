#include "ClipWheelWidget.h"

#include "HudWidget.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "UI/Controls/IconProvider.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace ferlune {

namespace {

constexpr int padding = 14;
constexpr double panelRadius = 28;
constexpr double cardRadius = 18;
constexpr double imageRadius = 10;
constexpr int headerHeight = 16 + 18;
constexpr int footerHeight = 18 + 14;
constexpr double iconSize = 28;
constexpr double cardPadding = 14;
constexpr double columnSpacing = 12;
// Around a card's face, for the antialiased edge of its border.
constexpr double faceMargin = 2;

const QColor panelColour(30, 30, 34);
const QColor textColour(Qt::white);
const QColor secondaryColour(255, 255, 255, 150);
const QColor accentColour(10, 132, 255);
const QColor pastedColour(48, 209, 88);
const QColor starColour(255, 204, 0);

QFont fontOf(int pixels, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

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

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// A transparent pixmap of `size` device-independent pixels at `ratio`.
QPixmap blankPixmap(QSizeF size, qreal ratio) {
    QPixmap pixmap(std::max(1, static_cast<int>(std::ceil(size.width() * ratio))),
                   std::max(1, static_cast<int>(std::ceil(size.height() * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The text and picture fonts of a card.
QFont cardFont(bool focused) {
    return focused ? fontOf(15, QFont::Medium) : fontOf(13, QFont::Normal);
}

} // namespace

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
    place.height = lerp(a.height, b.height, t);
    place.scale = lerp(a.scale, b.scale, t);
    // Cards above tilt their top edge away, cards below their bottom edge.
    place.tiltDegrees = -sign * lerp(a.tilt, b.tilt, t);
    place.offset = sign * lerp(a.offset, b.offset, t);
    place.opacity = lerp(a.opacity, b.opacity, t);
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
    return lerp(from, to, curve.valueForProgress(progress));
}

ClipWheelWidget::ClipWheelWidget(QWidget* parent, Executor* previews, Executor* main, const Clock* clock)
    : OverlayPanel(parent), ownMain_(main == nullptr ? std::make_unique<MainQueue>() : nullptr),
      frames_(main != nullptr ? main : ownMain_.get()), clock_(clock != nullptr ? clock : &SystemClock::shared()),
      fade_(new QPropertyAnimation(this, "windowOpacity", this)),
      // The largest picture a card draws (a focused card's), at the screen's pixel density.
      previews_(QSize(static_cast<int>(cardWidth), 120) * (qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0),
                previews, main, [this] {
                    fitted_.clear();
                    dropFaces();
                    requestFrame();
                }) {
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
    update();
    if (glide_.running || pastedEase_.running) {
        requestFrame();
    }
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
        fitted_.clear();
        dropFaces();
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
    if (!QWidget::isVisible()) {
        show();
        raise();
    }
}

void ClipWheelWidget::orderOut() {
    fade_->stop();
    hide();
}

void ClipWheelWidget::fadeOut(double seconds) {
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

const QString& ClipWheelWidget::fitted(const Clip& clip, bool focused, int width) {
    const auto key = std::make_pair(clip.id.string(), focused);
    auto found = fitted_.find(key);
    if (found == fitted_.end()) {
        found =
            fitted_.emplace(key, HudWidget::fitLines(shownText(clip), cardFont(focused), width, focused ? 5 : 2)).first;
    }
    return found->second;
}

QRectF ClipWheelWidget::cardArea() const {
    return QRectF(padding, padding + headerHeight, panelWidth - 2 * padding,
                  panelHeight - 2 * padding - headerHeight - footerHeight);
}

QPixmap ClipWheelWidget::sourceIcon(const Clip& clip) {
    const std::string key = clip.source.value_or(std::string());
    auto found = icons_.find(key);
    if (found != icons_.end()) {
        return found->second;
    }
    const int size = static_cast<int>(iconSize);
    QPixmap icon;
    if (clip.source) {
        if (auto entry = DesktopEntry::read(*clip.source); entry && !entry->icon.empty()) {
            icon = IconProvider::appIcon(QString::fromStdString(entry->icon), size);
        }
    }
    if (icon.isNull()) {
        icon = IconProvider::symbol(QStringLiteral("doc.on.clipboard"), 20, textColour);
    }
    return icons_.emplace(key, icon).first->second;
}

void ClipWheelWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::FontChange) {
        fitted_.clear();
        dropFaces();
        requestFrame();
    }
    OverlayPanel::changeEvent(event);
}

void ClipWheelWidget::dropFaces() {
    faces_.clear();
    chrome_ = QPixmap();
}

const QPixmap& ClipWheelWidget::chrome(qreal ratio) {
    if (!chrome_.isNull() && chrome_.devicePixelRatio() == ratio) {
        return chrome_;
    }
    chrome_ = blankPixmap(size(), ratio);
    QPainter painter(&chrome_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF panel = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    QPainterPath shape;
    shape.addRoundedRect(panel, panelRadius, panelRadius);
    if (translucent_) {
        // A soft shadow below the panel, in the margin around it.
        for (int ring = padding; ring > 0; ring -= 2) {
            QPainterPath shadow;
            shadow.addRoundedRect(panel.adjusted(-ring, -ring + 8, ring, ring + 8), panelRadius + ring,
                                  panelRadius + ring);
            painter.fillPath(shadow, QColor(0, 0, 0, static_cast<int>(90.0 / padding)));
        }
        painter.fillPath(shape, withAlpha(panelColour, 0.94));
    } else {
        painter.fillRect(rect(), panelColour);
    }
    painter.setPen(QPen(withAlpha(Qt::white, 0.12), 1));
    painter.drawPath(shape);

    // The header's title with its symbol.
    const QRectF header(panel.left() + 22, panel.top() + 16, panel.width() - 44, 18);
    painter.drawPixmap(QPointF(header.left(), header.top() + 1),
                       IconProvider::symbol(QStringLiteral("doc.on.clipboard"), 16, textColour));
    painter.setFont(fontOf(13, QFont::DemiBold));
    painter.setPen(textColour);
    painter.drawText(header.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tr("Clipboard"));
    return chrome_;
}

void ClipWheelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The density of what is painted on: the screen's, or a picture's when the wheel is rendered into one.
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    painter.drawPixmap(QPointF(0, 0), chrome(ratio));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF panel = QRectF(rect()).adjusted(padding, padding, -padding, -padding);

    // The position. The desktop fonts' digits are all one width, so the counter does not jitter as it counts.
    const QRectF header(panel.left() + 22, panel.top() + 16, panel.width() - 44, 18);
    painter.setFont(fontOf(13, QFont::Medium));
    painter.setPen(secondaryColour);
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, counterText());

    // The cards, clipped to their area.
    const QRectF area = cardArea();
    painter.save();
    painter.setClipRect(area);
    for (const Card& card : cards()) {
        paintCard(painter, card, area.center(), ratio);
    }
    painter.restore();

    // Footer.
    painter.setFont(fontOf(12, QFont::Medium));
    painter.setPen(model_.pasted ? pastedColour : secondaryColour);
    painter.drawText(QRectF(panel.left(), panel.bottom() - footerHeight, panel.width(), footerHeight - 14),
                     Qt::AlignHCenter | Qt::AlignBottom, footerText());
}

void ClipWheelWidget::paintCard(QPainter& painter, const Card& card, const QPointF& centre, qreal ratio) {
    const Placement& place = card.placement;
    painter.save();
    painter.setOpacity(place.opacity);
    painter.translate(centre.x(), centre.y() + place.offset);
    const double radians = place.tiltDegrees * M_PI / 180;
    // A rotation about the card's horizontal axis seen from `perspectiveDistance` away.
    const QTransform tilt(1, 0, 0, 0, std::cos(radians), -std::sin(radians) / perspectiveDistance, 0, 0, 1);
    painter.setTransform(tilt, true);
    painter.scale(place.scale, place.scale);
    const QRectF box(-cardWidth / 2, -place.height / 2, cardWidth, place.height);
    const double pasted = card.focused ? pastedLook_ : 0;
    // A card at rest is one picture; one changing its height or easing into the pasted look has its background
    // drawn as it is now.
    const bool atRest = place.height == (card.focused ? focusedCardHeight : cardHeight) && (pasted == 0 || pasted == 1);
    if (!atRest) {
        paintBacking(painter, box, card.focused, pasted);
    }
    const Face& drawn = face(card, atRest ? 1 + static_cast<int>(pasted) : 0, ratio);
    painter.drawPixmap(box.topLeft() - QPointF(faceMargin, faceMargin), drawn.content);
    if (!drawn.picture.isNull() && !drawn.pictureInContent) {
        // A focused card gliding in is shorter than at rest, and its picture with it.
        const QRectF content =
            box.adjusted(cardPadding + iconSize + columnSpacing, cardPadding, -cardPadding, -cardPadding);
        const double maxHeight = std::min(card.focused ? 120.0 : 50.0, content.height());
        const QSizeF size = drawn.pictureSize.scaled(QSizeF(content.width(), maxHeight), Qt::KeepAspectRatio);
        const double shrink = size.width() / drawn.pictureSize.width();
        painter.translate(box.topLeft() + drawn.pictureOrigin);
        if (shrink < 1) {
            painter.scale(shrink, shrink);
        }
        painter.drawPixmap(QPointF(), drawn.picture);
    }
    painter.restore();
}

void ClipWheelWidget::paintBacking(QPainter& painter, const QRectF& box, bool focused, double pasted) {
    QPainterPath shape;
    shape.addRoundedRect(box, cardRadius, cardRadius);
    if (focused) {
        painter.fillPath(shape, withAlpha(accentColour, lerp(0.16, 0.35, pasted)));
        painter.setPen(QPen(withAlpha(accentColour, 0.7), 1.5));
        painter.drawPath(shape);
    } else {
        painter.fillPath(shape, withAlpha(textColour, 0.05));
    }
}

const ClipWheelWidget::Face& ClipWheelWidget::face(const Card& card, int backing, qreal ratio) {
    if (ratio != faceRatio_) {
        faces_.clear();
        faceRatio_ = ratio;
    }
    const Clip& clip = model_.clips[card.index];
    const auto key = std::make_tuple(clip.id.string(), card.focused, card.pinned, backing);
    auto found = faces_.find(key);
    if (found != faces_.end()) {
        return found->second;
    }
    // The face of the card at rest, from its top left corner.
    const QRectF box(0, 0, cardWidth, card.focused ? focusedCardHeight : cardHeight);
    Face made;
    made.content = blankPixmap(box.size() + QSizeF(2 * faceMargin, 2 * faceMargin), ratio);
    QPainter painter(&made.content);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(faceMargin, faceMargin);
    if (backing != 0) {
        paintBacking(painter, box, card.focused, backing - 1);
    }

    // Icon column: the source application's icon (or the clipboard), a star under a favourite's.
    const QRectF inner = box.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    const QPixmap icon = sourceIcon(clip);
    QRectF iconBox(inner.left(), inner.top(), iconSize, iconSize);
    QSizeF fittedSize = icon.deviceIndependentSize().scaled(iconBox.size(), Qt::KeepAspectRatio);
    QRectF iconRect(QPointF(), fittedSize);
    iconRect.moveCenter(iconBox.center());
    painter.drawPixmap(iconRect, icon, QRectF(icon.rect()));
    if (card.pinned) {
        const QPixmap star = IconProvider::symbol(QStringLiteral("star.fill"), 11, starColour);
        painter.drawPixmap(QPointF(iconBox.center().x() - 5.5, iconBox.bottom() + 6), star);
    }
    paintContent(painter, clip, inner.adjusted(iconSize + columnSpacing, 0, 0, 0), card.focused, made);
    if (backing != 0 && !made.picture.isNull()) {
        painter.drawPixmap(made.pictureOrigin, made.picture);
        made.pictureInContent = true;
    }
    painter.end();
    ++facesDrawn_;
    return faces_.emplace(key, std::move(made)).first->second;
}

void ClipWheelWidget::paintContent(QPainter& painter, const Clip& clip, const QRectF& box, bool focused, Face& made) {
    if (clip.item.isText()) {
        const QString& text = fitted(clip, focused, static_cast<int>(box.width()));
        painter.setFont(cardFont(focused));
        painter.setPen(textColour);
        QRectF used;
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text, &used);
        if (focused) {
            painter.setFont(fontOf(11, QFont::Normal));
            painter.setPen(secondaryColour);
            painter.drawText(box.adjusted(0, used.height() + 4, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                             characterCount(clip));
        }
        return;
    }
    const QImage& image = previews_.preview(clip).thumbnail;
    if (image.isNull()) {
        painter.setFont(cardFont(focused));
        painter.setPen(textColour);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, imageFallback(clip));
        return;
    }
    // The picture with its rounded corners, at the size it has at rest.
    const double maxHeight = std::min(focused ? 120.0 : 50.0, box.height());
    made.pictureSize = QSizeF(image.size()).scaled(QSizeF(box.width(), maxHeight), Qt::KeepAspectRatio);
    made.pictureOrigin = box.topLeft();
    made.picture = blankPixmap(made.pictureSize, painter.device()->devicePixelRatioF());
    QPainter picture(&made.picture);
    picture.setRenderHint(QPainter::Antialiasing);
    picture.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(QPointF(), made.pictureSize);
    QPainterPath clipShape;
    clipShape.addRoundedRect(target, imageRadius, imageRadius);
    picture.setClipPath(clipShape);
    picture.drawImage(target, image);
}

} // namespace ferlune
