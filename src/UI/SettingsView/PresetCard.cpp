#include "PresetCard.h"

#include "GroupedForm.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/KeyboardFocus.h"
#include "UI/Controls/Style.h"
#include "UI/Trackpad/PresetThumbnail.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ferlune {

namespace {

constexpr int discSize = 30;
constexpr int discSymbol = 17;
constexpr double cornerRadius = 12;
constexpr int subtitleLines = 3;
constexpr int cornerInset = 8;
constexpr int checkSize = 16;

// `text` wrapped into at most `lines` lines of `width`, the last one ending in "…" when the rest does not fit.
QString fittedLines(const QString& text, const QFont& font, int width, int lines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (static_cast<int>(shown.size()) == lines - 1) {
            shown << QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        shown << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown.join(QLatin1Char('\n'));
}

// A description of a fixed number of lines, shortened with "…" when it needs more; the card then shows the whole
// text as its tooltip.
class LineLimitedCaption : public QLabel {
public:
    LineLimitedCaption(const QString& text, int lines, QWidget* parent) : QLabel(parent), full_(text), lines_(lines) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    void fit() {
        // Lines are laid out at the font's fractional spacing: whole pixels per line would cut the last one's
        // descenders.
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * lines_)) + 1);
        const QString shown = fittedLines(full_, font(), std::max(1, contentsRect().width()), lines_);
        if (text() != shown) {
            setText(shown);
        }
        const bool shortened = shown.endsWith(QStringLiteral("…")) && !full_.endsWith(QStringLiteral("…"));
        parentWidget()->setToolTip(shortened ? full_ : QString());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            fit();
        }
    }

private:
    QString full_;
    int lines_;
};

QPixmap discImage(const QString& symbol, bool selected, const QColor& accent, qreal ratio) {
    const int pixels = static_cast<int>(discSize * ratio);
    QPixmap image(pixels, pixels);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = accent;
    if (!selected) {
        fill.setAlphaF(0.15F);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, discSize, discSize));
    QPixmap glyph =
        IconProvider::symbol(symbol, static_cast<int>(discSymbol * ratio), selected ? QColor(Qt::white) : accent);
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
    // As wide as its column, never as wide as its own content asks: a saved preset's menu button would make its
    // card wider than the built-in ones above it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(title);
    setAccessibleDescription(subtitle.value_or(QString()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    disc_ = new QLabel(this);
    disc_->setFixedSize(discSize, discSize);
    // A long name ends in "…" rather than being cut off mid-letter.
    title_ = new ElidedLabel(this);
    title_->setText(title);
    title_->setFont(Style::font(FormText::headlinePixels, QFont::DemiBold));
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    check_ = new QLabel(this);
    header->addWidget(disc_);
    header->addWidget(title_, 1);
    header->addWidget(check_);
    layout->addLayout(header);
    header_ = header;

    thumbnail_ = new PresetThumbnail(thumbnailWidth, this);
    thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(thumbnail_, 0, Qt::AlignHCenter);

    if (subtitle) {
        // Three lines always, so cards in a row line up whatever their description's length.
        auto* description = new LineLimitedCaption(*subtitle, subtitleLines, this);
        description->setFont(Style::font(FormText::captionPixels));
        Style::setFaintText(description, Style::secondaryOpacity);
        description->fit();
        layout->addWidget(description);
        subtitle_ = description;
    }
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Symbols and marks in the accent, made again when the palette changes.
    Style::followPalette(this, [this] { refreshLook(); });
}

void PresetCard::setTitle(const QString& title) {
    title_->setText(title);
    setAccessibleName(title);
}

QString PresetCard::title() const {
    return title_->text();
}

QWidget* PresetCard::checkMark() const {
    return check_;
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
    // The header row ends before the button, so that the check mark stays beside it, not under it.
    header_->addSpacing(corner_->sizeHint().width());
    corner_->move(width() - corner_->width() - cornerInset, cornerInset);
}

void PresetCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (corner_ != nullptr) {
        corner_->move(width() - corner_->width() - cornerInset, cornerInset);
    }
}

void PresetCard::refreshLook() {
    const QColor accent = Style::graphicAccent(palette());
    disc_->setPixmap(discImage(symbol_, selected_, accent, devicePixelRatioF()));
    check_->setPixmap(
        IconProvider::symbol(QStringLiteral("checkmark.circle.fill"), checkSize, accent, devicePixelRatioF()));
    check_->setVisible(selected_);
    update();
}

void PresetCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    painter.fillPath(shape, Style::primary(palette(), selected_ ? 0.10 : 0.05));
    if (selected_) {
        painter.setPen(QPen(Style::graphicAccent(palette()), 2));
        painter.drawPath(shape);
    } else if (hasFocus()) {
        painter.setPen(QPen(Style::primary(palette(), 0.25), 1));
        painter.drawPath(shape);
    }
    // Inside the selected card's accent border, so that the chosen card shows the focus too.
    if (KeyboardFocus::shown(this)) {
        KeyboardFocus::drawRing(painter, this, QRectF(rect()).adjusted(4, 4, -4, -4), cornerRadius - 3);
    }
}

} // namespace ferlune
