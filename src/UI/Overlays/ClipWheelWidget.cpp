#include "ClipWheelWidget.h"

#include "HudWidget.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "UI/Controls/IconProvider.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVariantAnimation>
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

ClipWheelWidget::ClipWheelWidget(QWidget* parent, Executor* previews, Executor* main)
    : OverlayPanel(parent), glide_(new QVariantAnimation(this)), pastedEase_(new QVariantAnimation(this)),
      fade_(new QPropertyAnimation(this, "windowOpacity", this)),
      // The largest picture a card draws (a focused card's), at the screen's pixel density.
      previews_(QSize(static_cast<int>(cardWidth), 120) * (qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0),
                previews, main, [this] {
                    fitted_.clear();
                    update();
                }) {
    setFixedSize(panelWidth, panelHeight);
    translucent_ = compositorRunning();
    // A spring that settles with a slight overshoot.
    QEasingCurve spring(QEasingCurve::OutBack);
    spring.setOvershoot(0.6);
    glide_->setEasingCurve(spring);
    glide_->setDuration(glideMilliseconds);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        update();
    });
    pastedEase_->setEasingCurve(QEasingCurve::OutQuad);
    pastedEase_->setDuration(pastedMilliseconds);
    pastedEase_->setStartValue(0.0);
    pastedEase_->setEndValue(1.0);
    connect(pastedEase_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pastedLook_ = value.toDouble();
        update();
    });
}

ClipWheelWidget::~ClipWheelWidget() = default;

void ClipWheelWidget::setModel(const ClipWheelModel& model) {
    auto ids = [](const std::vector<Clip>& clips) {
        std::vector<Uuid> out;
        for (const Clip& clip : clips) {
            out.push_back(clip.id);
        }
        return out;
    };
    const bool sameCards = ids(model.clips) == ids(model_.clips);
    const bool wasPasted = model_.pasted;
    model_ = model;
    const auto target = static_cast<double>(model_.selected);
    glide_->stop();
    if (sameCards && QWidget::isVisible() && target != position_) {
        glide_->setStartValue(position_);
        glide_->setEndValue(target);
        glide_->start();
    } else {
        // New cards have no places to glide from.
        position_ = target;
    }
    if (!sameCards) {
        previews_.keepOnly(model_.clips);
        fitted_.clear();
    }
    if (model_.pasted && !wasPasted) {
        pastedEase_->start();
    } else if (!model_.pasted) {
        pastedEase_->stop();
        pastedLook_ = 0;
    }
    update();
}

void ClipWheelWidget::settle() {
    glide_->stop();
    pastedEase_->stop();
    position_ = static_cast<double>(model_.selected);
    pastedLook_ = model_.pasted ? 1 : 0;
    update();
}

void ClipWheelWidget::moveTo(Point topLeft) {
    move(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)));
}

void ClipWheelWidget::orderFront() {
    fade_->stop();
    setWindowOpacity(1.0);
    show();
    raise();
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
        if (std::abs(distance) >= cardReach ||
            (glide_->state() != QAbstractAnimation::Running && std::abs(distance) > cardReach - 1)) {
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
        const QFont font = focused ? fontOf(15, QFont::Medium) : fontOf(13, QFont::Normal);
        found = fitted_.emplace(key, HudWidget::fitLines(shownText(clip), font, width, focused ? 5 : 2)).first;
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

void ClipWheelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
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

    // Header: the title with its symbol, and the position.
    const QRectF header(panel.left() + 22, panel.top() + 16, panel.width() - 44, 18);
    const QFont title = fontOf(13, QFont::DemiBold);
    painter.drawPixmap(QPointF(header.left(), header.top() + 1),
                       IconProvider::symbol(QStringLiteral("doc.on.clipboard"), 16, textColour));
    painter.setFont(title);
    painter.setPen(textColour);
    painter.drawText(header.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tr("Clipboard"));
    // The desktop fonts' digits are all one width, so the counter does not jitter as it counts.
    painter.setFont(fontOf(13, QFont::Medium));
    painter.setPen(secondaryColour);
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, counterText());

    // The cards, clipped to their area.
    const QRectF area = cardArea();
    painter.save();
    painter.setClipRect(area);
    for (const Card& card : cards()) {
        paintCard(painter, card, area.center());
    }
    painter.restore();

    // Footer.
    painter.setFont(fontOf(12, QFont::Medium));
    painter.setPen(model_.pasted ? pastedColour : secondaryColour);
    painter.drawText(QRectF(panel.left(), panel.bottom() - footerHeight, panel.width(), footerHeight - 14),
                     Qt::AlignHCenter | Qt::AlignBottom, footerText());
}

void ClipWheelWidget::paintCard(QPainter& painter, const Card& card, const QPointF& centre) {
    const Clip& clip = model_.clips[card.index];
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
    QPainterPath shape;
    shape.addRoundedRect(box, cardRadius, cardRadius);
    const double pasted = card.focused ? pastedLook_ : 0;
    if (card.focused) {
        painter.fillPath(shape, withAlpha(accentColour, lerp(0.16, 0.35, pasted)));
        painter.setPen(QPen(withAlpha(accentColour, 0.7), 1.5));
        painter.drawPath(shape);
    } else {
        painter.fillPath(shape, withAlpha(textColour, 0.05));
    }

    // Icon column: the source application's icon (or the clipboard), a star under a favourite's.
    const QRectF inner = box.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    const QPixmap icon = sourceIcon(clip);
    QRectF iconBox(inner.left(), inner.top(), iconSize, iconSize);
    QSizeF fitted = icon.deviceIndependentSize().scaled(iconBox.size(), Qt::KeepAspectRatio);
    QRectF iconRect(QPointF(), fitted);
    iconRect.moveCenter(iconBox.center());
    painter.drawPixmap(iconRect, icon, QRectF(icon.rect()));
    if (card.pinned) {
        const QPixmap star = IconProvider::symbol(QStringLiteral("star.fill"), 11, starColour);
        painter.drawPixmap(QPointF(iconBox.center().x() - 5.5, iconBox.bottom() + 6), star);
    }
    paintContent(painter, clip, inner.adjusted(iconSize + columnSpacing, 0, 0, 0), card.focused);
    painter.restore();
}

void ClipWheelWidget::paintContent(QPainter& painter, const Clip& clip, const QRectF& box, bool focused) {
    if (clip.item.isText()) {
        const QFont font = focused ? fontOf(15, QFont::Medium) : fontOf(13, QFont::Normal);
        const QString& text = fitted(clip, focused, static_cast<int>(box.width()));
        painter.setFont(font);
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
        painter.setFont(focused ? fontOf(15, QFont::Medium) : fontOf(13, QFont::Normal));
        painter.setPen(textColour);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, imageFallback(clip));
        return;
    }
    const double maxHeight = std::min(focused ? 120.0 : 50.0, box.height());
    const QSizeF size = QSizeF(image.size()).scaled(QSizeF(box.width(), maxHeight), Qt::KeepAspectRatio);
    const QRectF target(box.topLeft(), size);
    QPainterPath clipShape;
    clipShape.addRoundedRect(target, imageRadius, imageRadius);
    painter.save();
    painter.setClipPath(clipShape, Qt::IntersectClip);
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace ferlune
