#include "ClipWheelFrame.h"

#include "HudWidget.h"
#include "UI/Controls/Style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ferlune {

namespace {

constexpr int padding = 14;
constexpr double panelRadius = 28;
constexpr double cardRadius = 18;
constexpr double imageRadius = 10;
constexpr int headerHeight = 16 + 18;
constexpr int footerHeight = 18 + 14;
constexpr double cardPadding = 14;
constexpr double columnSpacing = 12;
// Around a card's face, for the antialiased edge of its border.
constexpr double faceMargin = 2;

const QColor panelColour(30, 30, 34);
const QColor textColour(Qt::white);
const QColor secondaryColour(255, 255, 255, 150);
const QColor accentColour(10, 132, 255);
const QColor pastedColour(48, 209, 88);

// The desktop's font at the size the wheel gives `pixels` at the default font.
QFont fontOf(int pixels, QFont::Weight weight) {
    return Style::overlayFont(pixels, weight);
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

// The pixels of `size` device-independent pixels at `ratio`, at least one.
QSize pixelSize(QSizeF size, qreal ratio) {
    return QSize(std::max(1, static_cast<int>(std::ceil(size.width() * ratio))),
                 std::max(1, static_cast<int>(std::ceil(size.height() * ratio))));
}

// A transparent picture of `size` device-independent pixels at `ratio`.
QImage blankImage(QSizeF size, qreal ratio) {
    QImage image(pixelSize(size, ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The text and picture fonts of a card.
QFont cardFont(bool focused) {
    return focused ? fontOf(15, QFont::Medium) : fontOf(13, QFont::Normal);
}

QFont charactersFont() {
    return fontOf(11, QFont::Normal);
}

// How many lines of a text clip a card shows: 5 when focused, else 2, fewer where a large desktop font leaves the
// card no room for them (the focused card's character count below them included).
int textLines(bool focused) {
    const double height = focused ? ClipWheelFrame::focusedCardHeight : ClipWheelFrame::cardHeight;
    double room = height - 2 * cardPadding;
    if (focused) {
        room -= QFontMetricsF(charactersFont()).height() + 4;
    }
    const int fitting = static_cast<int>(room / QFontMetricsF(cardFont(focused)).lineSpacing());
    return std::clamp(fitting, 1, focused ? 5 : 2);
}

QRectF panelRect(const QSizeF& size) {
    return QRectF(QPointF(), size).adjusted(padding, padding, -padding, -padding);
}

QRectF headerRect(const QRectF& panel) {
    return QRectF(panel.left() + 22, panel.top() + 16, panel.width() - 44, 18);
}

// Whether two snapshots draw the same panel and footer.
bool sameFrame(const ClipWheelFrame::Snapshot& a, const ClipWheelFrame::Snapshot& b) {
    return a.size == b.size && a.ratio == b.ratio && a.translucent == b.translucent && a.look == b.look &&
           a.title == b.title && a.footer == b.footer && a.pasted == b.pasted;
}

// Whether two snapshots of one look draw the same cards.
bool sameCards(const ClipWheelFrame::Snapshot& a, const ClipWheelFrame::Snapshot& b) {
    const auto sameCard = [](const ClipWheelFrame::Card& x, const ClipWheelFrame::Card& y) {
        return x.placement == y.placement && x.focused == y.focused && x.pinned == y.pinned &&
               x.content.id == y.content.id;
    };
    return a.pastedLook == b.pastedLook &&
           std::equal(a.cards.begin(), a.cards.end(), b.cards.begin(), b.cards.end(), sameCard);
}

} // namespace

bool ClipWheelFrame::Snapshot::drawsTheSameAs(const Snapshot& other) const {
    return sameFrame(*this, other) && counter == other.counter && sameCards(*this, other);
}

QRegion ClipWheelFrame::Snapshot::changedFrom(const Snapshot& before) const {
    // The panel and the footer stay while the cards glide and the position counts.
    if (!sameFrame(*this, before)) {
        return QRegion(QRectF(QPointF(), size).toAlignedRect());
    }
    QRegion changed;
    if (counter != before.counter) {
        // With room for the glyphs' antialiased edges.
        changed += headerRect(panelRect(size)).adjusted(-2, -4, 2, 4).toAlignedRect();
    }
    if (!sameCards(*this, before)) {
        changed += cardArea().toAlignedRect();
    }
    return changed;
}

QRectF ClipWheelFrame::cardArea() {
    return QRectF(padding, padding + headerHeight, panelWidth - 2 * padding,
                  panelHeight - 2 * padding - headerHeight - footerHeight);
}

QImage ClipWheelFrame::draw(const Snapshot& snapshot) {
    QImage fresh;
    QImage* canvas = &fresh;
    for (QImage& spare : canvases_) {
        // Held here only: the picture handed out with it has been dropped, and no one can take it again.
        if (spare.isNull() || spare.isDetached()) {
            canvas = &spare;
            break;
        }
    }
    // What the holder did with the picture before dropping it happens before it is drawn on again.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (canvas->size() != pixelSize(snapshot.size, snapshot.ratio) || canvas->devicePixelRatio() != snapshot.ratio) {
        *canvas = blankImage(snapshot.size, snapshot.ratio);
    } else {
        canvas->fill(Qt::transparent);
    }
    {
        QPainter painter(canvas);
        paint(painter, snapshot);
    }
    return *canvas;
}

void ClipWheelFrame::keepFor(const Snapshot& snapshot) {
    if (snapshot.look != look_) {
        look_ = snapshot.look;
        fitted_.clear();
        faces_.clear();
        chrome_ = QImage();
    }
    if (snapshot.ratio != ratio_) {
        ratio_ = snapshot.ratio;
        faces_.clear();
    }
    // Scrolling through a long history would pile up a face for every clip shown: past a few wheels' worth, only
    // the cards on screen keep theirs.
    const auto offScreen = [&](const std::string& id) {
        return std::none_of(snapshot.cards.begin(), snapshot.cards.end(),
                            [&](const Card& card) { return card.content.id == id; });
    };
    if (faces_.size() > keptFaces) {
        std::erase_if(faces_, [&](const auto& entry) { return offScreen(std::get<0>(entry.first)); });
    }
    if (fitted_.size() > keptFaces) {
        std::erase_if(fitted_, [&](const auto& entry) { return offScreen(entry.first.first); });
    }
}

const QImage& ClipWheelFrame::chrome(const Snapshot& snapshot) {
    if (!chrome_.isNull() && chrome_.devicePixelRatio() == snapshot.ratio) {
        return chrome_;
    }
    chrome_ = blankImage(snapshot.size, snapshot.ratio);
    QPainter painter(&chrome_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF panel = panelRect(snapshot.size);
    QPainterPath shape;
    shape.addRoundedRect(panel, panelRadius, panelRadius);
    if (snapshot.translucent) {
        // A soft shadow below the panel, in the margin around it.
        for (int ring = padding; ring > 0; ring -= 2) {
            QPainterPath shadow;
            shadow.addRoundedRect(panel.adjusted(-ring, -ring + 8, ring, ring + 8), panelRadius + ring,
                                  panelRadius + ring);
            painter.fillPath(shadow, QColor(0, 0, 0, static_cast<int>(90.0 / padding)));
        }
        painter.fillPath(shape, withAlpha(panelColour, 0.94));
    } else {
        painter.fillRect(QRectF(QPointF(), snapshot.size), panelColour);
    }
    painter.setPen(QPen(withAlpha(Qt::white, 0.12), 1));
    painter.drawPath(shape);

    // The header's title with its symbol.
    const QRectF header = headerRect(panel);
    painter.drawImage(QPointF(header.left(), header.top() + 1), snapshot.titleSymbol);
    painter.setFont(fontOf(13, QFont::DemiBold));
    painter.setPen(textColour);
    painter.drawText(header.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, snapshot.title);
    return chrome_;
}

void ClipWheelFrame::paint(QPainter& painter, const Snapshot& snapshot) {
    keepFor(snapshot);
    painter.drawImage(QPointF(0, 0), chrome(snapshot));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF panel = panelRect(snapshot.size);

    // The position. The desktop fonts' digits are all one width, so the counter does not jitter as it counts.
    painter.setFont(fontOf(13, QFont::Medium));
    painter.setPen(secondaryColour);
    painter.drawText(headerRect(panel), Qt::AlignRight | Qt::AlignVCenter, snapshot.counter);

    // The cards, clipped to their area.
    const QRectF area = cardArea();
    painter.save();
    painter.setClipRect(area);
    for (const Card& card : snapshot.cards) {
        paintCard(painter, card, area.center(), snapshot);
    }
    painter.restore();

    // Footer.
    painter.setFont(fontOf(12, QFont::Medium));
    painter.setPen(snapshot.pasted ? pastedColour : secondaryColour);
    painter.drawText(QRectF(panel.left(), panel.bottom() - footerHeight, panel.width(), footerHeight - 14),
                     Qt::AlignHCenter | Qt::AlignBottom, snapshot.footer);
    framesDrawn_.fetch_add(1, std::memory_order_relaxed);
}

void ClipWheelFrame::paintCard(QPainter& painter, const Card& card, const QPointF& centre, const Snapshot& snapshot) {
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
    const double pasted = card.focused ? snapshot.pastedLook : 0;
    // A card at rest is one picture; one changing its height or easing into the pasted look has its background
    // drawn as it is now.
    const bool atRest = place.height == (card.focused ? focusedCardHeight : cardHeight) && (pasted == 0 || pasted == 1);
    if (!atRest) {
        paintBacking(painter, box, card.focused, pasted);
    }
    const Face& drawn = face(card, atRest ? 1 + static_cast<int>(pasted) : 0, snapshot.star);
    painter.drawImage(box.topLeft() - QPointF(faceMargin, faceMargin), drawn.content);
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
        painter.drawImage(QPointF(), drawn.picture);
    }
    painter.restore();
}

void ClipWheelFrame::paintBacking(QPainter& painter, const QRectF& box, bool focused, double pasted) {
    QPainterPath shape;
    shape.addRoundedRect(box, cardRadius, cardRadius);
    if (focused) {
        painter.fillPath(shape, withAlpha(accentColour, std::lerp(0.16, 0.35, pasted)));
        painter.setPen(QPen(withAlpha(accentColour, 0.7), 1.5));
        painter.drawPath(shape);
    } else {
        painter.fillPath(shape, withAlpha(textColour, 0.05));
    }
}

const ClipWheelFrame::Face& ClipWheelFrame::face(const Card& card, int backing, const QImage& star) {
    const auto key = std::make_tuple(card.content.id, card.focused, card.pinned, backing);
    auto found = faces_.find(key);
    if (found != faces_.end()) {
        return found->second;
    }
    // The face of the card at rest, from its top left corner.
    const QRectF box(0, 0, cardWidth, card.focused ? focusedCardHeight : cardHeight);
    Face made;
    made.content = blankImage(box.size() + QSizeF(2 * faceMargin, 2 * faceMargin), ratio_);
    QPainter painter(&made.content);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(faceMargin, faceMargin);
    if (backing != 0) {
        paintBacking(painter, box, card.focused, backing - 1);
    }

    // Icon column: the source application's icon (or the clipboard), a star under a favourite's.
    const QRectF inner = box.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    const QImage& icon = card.content.icon;
    QRectF iconBox(inner.left(), inner.top(), iconSize, iconSize);
    QSizeF fittedSize = icon.deviceIndependentSize().scaled(iconBox.size(), Qt::KeepAspectRatio);
    QRectF iconRect(QPointF(), fittedSize);
    iconRect.moveCenter(iconBox.center());
    painter.drawImage(iconRect, icon, QRectF(icon.rect()));
    if (card.pinned) {
        painter.drawImage(QPointF(iconBox.center().x() - 5.5, iconBox.bottom() + 6), star);
    }
    paintContent(painter, card.content, inner.adjusted(iconSize + columnSpacing, 0, 0, 0), card.focused, made);
    if (backing != 0 && !made.picture.isNull()) {
        painter.drawImage(made.pictureOrigin, made.picture);
        made.pictureInContent = true;
    }
    painter.end();
    facesDrawn_.fetch_add(1, std::memory_order_relaxed);
    return faces_.emplace(key, std::move(made)).first->second;
}

const QString& ClipWheelFrame::fitted(const Content& content, bool focused, int width) {
    const auto key = std::make_pair(content.id, focused);
    auto found = fitted_.find(key);
    if (found == fitted_.end()) {
        found =
            fitted_.emplace(key, HudWidget::fitLines(content.text, cardFont(focused), width, textLines(focused))).first;
    }
    return found->second;
}

void ClipWheelFrame::paintContent(QPainter& painter, const Content& content, const QRectF& box, bool focused,
                                  Face& made) {
    if (content.isText) {
        const QString& text = fitted(content, focused, static_cast<int>(box.width()));
        painter.setFont(cardFont(focused));
        painter.setPen(textColour);
        QRectF used;
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text, &used);
        if (focused) {
            painter.setFont(charactersFont());
            painter.setPen(secondaryColour);
            painter.drawText(box.adjusted(0, used.height() + 4, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                             content.characters);
        }
        return;
    }
    const QImage& image = content.picture;
    if (image.isNull()) {
        painter.setFont(cardFont(focused));
        painter.setPen(textColour);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, content.fallback);
        return;
    }
    // The picture with its rounded corners, at the size it has at rest.
    const double maxHeight = std::min(focused ? 120.0 : 50.0, box.height());
    made.pictureSize = QSizeF(image.size()).scaled(QSizeF(box.width(), maxHeight), Qt::KeepAspectRatio);
    made.pictureOrigin = box.topLeft();
    made.picture = blankImage(made.pictureSize, ratio_);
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
