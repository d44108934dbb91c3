#include "PresetCard.h"

#include "GroupedForm.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/KeyboardFocus.h"
#include "UI/Controls/Style.h"
#include "UI/Trackpad/PresetThumbnail.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ferlune {

namespace {

constexpr int discSize = 30;
constexpr int discSymbol = 17;
constexpr double cornerRadius = 12;
constexpr int subtitleLines = 3;
constexpr int cornerInset = 8;

QPixmap discImage(const QString& symbol, bool selected, qreal ratio) {
    const int pixels = static_cast<int>(discSize * ratio);
    QPixmap image(pixels, pixels);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Style::accent();
    if (!selected) {
        fill.setAlphaF(0.15F);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, discSize, discSize));
    QPixmap glyph = IconProvider::symbol(symbol, static_cast<int>(discSymbol * ratio),
                                         selected ? QColor(Qt::white) : Style::accent());
    glyph.setDevicePixelRatio(ratio);
    const double offset = (discSize - discSymbol) / 2.0;
    painter.drawPixmap(QPointF(offset, offset), glyph);
    return image;
}

} // namespace

PresetCard::PresetCard(const QString& title, const QString& symbol, const std::optional<QString>& subtitle,
                       QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setCheckable(true);
    setMinimumWidth(minimumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    setAccessibleDescription(subtitle.value_or(QString()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    disc_ = new QLabel(this);
    disc_->setFixedSize(discSize, discSize);
    title_ = new QLabel(title, this);
    title_->setFont(Style::font(FormText::headlinePixels, QFont::DemiBold));
    title_->setMinimumWidth(0);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    check_ = new QLabel(this);
    check_->setPixmap(IconProvider::symbol(QStringLiteral("checkmark.circle.fill"), 16, Style::accent()));
    header->addWidget(disc_);
    header->addWidget(title_, 1);
    header->addWidget(check_);
    layout->addLayout(header);

    thumbnail_ = new PresetThumbnail(thumbnailWidth, this);
    thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(thumbnail_, 0, Qt::AlignHCenter);

    if (subtitle) {
        auto* description = FormText::caption(*subtitle, this);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Three lines always, so cards in a row line up whatever their description's length.
        description->setFixedHeight(QFontMetrics(description->font()).lineSpacing() * subtitleLines);
        layout->addWidget(description);
    }
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    refreshLook();
}

void PresetCard::setTitle(const QString& title) {
    title_->setText(title);
    setAccessibleName(title);
}

QString PresetCard::title() const {
    return title_->text();
}

void PresetCard::setSymbol(const QString& symbol) {
    if (symbol_ != symbol) {
        symbol_ = symbol;
        refreshLook();
    }
}

void PresetCard::setSlotTable(const SlotMap& slots) {
    if (!(thumbnail_->slotTable() == slots)) {
        thumbnail_->setSlots(slots);
    }
}

void PresetCard::setSelected(bool selected) {
    selected_ = selected;
    setChecked(selected);
    refreshLook();
}

void PresetCard::setCornerButton(QWidget* button) {
    corner_ = button;
    corner_->setParent(this);
    corner_->raise();
    corner_->move(width() - corner_->width() - cornerInset, cornerInset);
}

void PresetCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (corner_ != nullptr) {
        corner_->move(width() - corner_->width() - cornerInset, cornerInset);
    }
}

void PresetCard::refreshLook() {
    disc_->setPixmap(discImage(symbol_, selected_, devicePixelRatioF()));
    check_->setVisible(selected_);
    update();
}

void PresetCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    painter.fillPath(shape, Style::primary(selected_ ? 0.10 : 0.05));
    if (selected_) {
        painter.setPen(QPen(Style::accent(), 2));
        painter.drawPath(shape);
    } else if (hasFocus()) {
        painter.setPen(QPen(Style::primary(0.25), 1));
        painter.drawPath(shape);
    }
    // Inside the selected card's accent border, so that the chosen card shows the focus too.
    if (KeyboardFocus::shown(this)) {
        KeyboardFocus::drawRing(painter, this, QRectF(rect()).adjusted(4, 4, -4, -4), cornerRadius - 3);
    }
}

} // namespace ferlune
