#include "HudWidget.h"

#include "HudLevelBar.h"
#include "Platform/Overlays/HUD.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Style.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ferlune {

HudWidget::HudWidget(QWidget* parent)
    : OverlayPanel(parent), icon_(new QLabel(this)), label_(new QLabel(this)), bar_(new HudLevelBar(this)),
      fade_(new QPropertyAnimation(this, "windowOpacity", this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 28, 20, 24);
    layout->setSpacing(12);
    layout->addStretch();
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setFixedSize(symbolSize, symbolSize);
    layout->addWidget(icon_, 0, Qt::AlignHCenter);
    // Titles come from other programs: markup in them is shown as typed, never interpreted.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    // fitLines breaks the text itself, so QLabel must not wrap it again.
    label_->setWordWrap(false);
    label_->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(label_, 0, Qt::AlignHCenter);
    bar_->setFixedSize(barWidth, 6);
    layout->addWidget(bar_, 0, Qt::AlignHCenter);
    layout->addStretch();
    fitToFont();
}

HudWidget::~HudWidget() = default;

void HudWidget::fitToFont() {
    const QFont font = Style::overlayFont(textPixels, QFont::DemiBold);
    // Never smaller than at the default font: the symbol and the bar keep their size.
    const double grow = std::max(1.0, Style::overlayTextScale());
    const int side = static_cast<int>(std::lround(HUD::panelSize * grow));
    textLineWidth_ = static_cast<int>(std::lround(textWidth * grow));
    setFixedSize(side, side);
    label_->setFont(font);
    label_->setFixedWidth(textLineWidth_);
    label_->setMaximumHeight(QFontMetrics(font).lineSpacing() * maxTextLines + 2);
    if (!shownText_.isEmpty()) {
        label_->setText(fitLines(shownText_, font, textLineWidth_));
    }
}

void HudWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ApplicationFontChange) {
        fitToFont();
    }
    OverlayPanel::changeEvent(event);
}

QString HudWidget::fitLines(const QString& text, const QFont& font, int width, int maxLines) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFontMetrics metrics(font);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    QStringList lines;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == maxLines - 1) {
                // The last line takes the rest of its paragraph and loses its tail if that does not fit; when
                // further lines follow it ends in an ellipsis all the same.
                const QString rest = paragraph.mid(line.textStart()).trimmed();
                layout.endLayout();
                if (p + 1 == paragraphs.size()) {
                    lines << metrics.elidedText(rest, Qt::ElideRight, width);
                } else {
                    const QString ellipsis(QChar(0x2026));
                    QString cut = metrics.elidedText(rest, Qt::ElideRight, width - metrics.horizontalAdvance(ellipsis));
                    lines << (cut.endsWith(ellipsis) ? cut : cut + ellipsis);
                }
                return lines.join(QLatin1Char('\n'));
            }
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
}

QPixmap HudWidget::picture(const HudImage& image) {
    if (!image.artwork.empty() && image.artwork.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        const QImage decoded = QImage::fromData(image.artwork.data(), static_cast<int>(image.artwork.size()));
        if (!decoded.isNull()) {
            const qreal ratio = devicePixelRatioF();
            const int edge = static_cast<int>(std::lround(artworkSize * ratio));
            QPixmap scaled =
                QPixmap::fromImage(decoded.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            scaled.setDevicePixelRatio(ratio);
            return scaled;
        }
    }
    // Kept by the provider for each ratio, so that a display moved to a denser screen draws it anew.
    return IconProvider::symbol(QString::fromStdString(image.symbol), symbolSize, Qt::white, devicePixelRatioF());
}

void HudWidget::setContent(const std::optional<HudImage>& image, const std::string& text,
                           std::optional<double> barValue) {
    // The labels repaint themselves later, once per turn of the event loop, and only when given something new.
    const bool sameImage = imageShown_ && shownImage_ == image && shownRatio_ == devicePixelRatioF();
    if (!sameImage) {
        if (image) {
            const QPixmap shown = picture(*image);
            icon_->setFixedSize(shown.deviceIndependentSize().toSize());
            icon_->setPixmap(shown);
            icon_->show();
        } else {
            icon_->clear();
            icon_->setFixedSize(symbolSize, symbolSize);
        }
        shownImage_ = image;
        shownRatio_ = devicePixelRatioF();
        imageShown_ = true;
    }
    const QString full = QString::fromStdString(text);
    if (full != shownText_) {
        label_->setText(fitLines(full, label_->font(), textLineWidth_));
        icon_->setAccessibleName(full);
        shownText_ = full;
    }
    if (barValue) {
        bar_->setValue(static_cast<int>(std::lround(*barValue)));
    }
    bar_->setVisible(barValue.has_value());
}

void HudWidget::moveTo(Point topLeft) {
    // The place is worked out for the panel at the default font: one grown with a larger font keeps its centre
    // and its bottom edge there.
    const double grown = width() - HUD::panelSize;
    const QPoint position(static_cast<int>(std::lround(topLeft.x - grown / 2)),
                          static_cast<int>(std::lround(topLeft.y - grown)));
    // Moving a window to where it is still reconfigures it on the server.
    if (position != pos()) {
        move(position);
    }
}

void HudWidget::orderFront() {
    fade_->stop();
    setWindowOpacity(1.0);
    // Mapped and raised only when it is not on screen: a step during a slide, or one that comes while the panel
    // fades out, leaves the window where it is.
    if (!QWidget::isVisible()) {
        show();
        raise();
    }
}

void HudWidget::orderOut() {
    fade_->stop();
    hide();
}

void HudWidget::fadeOut(double seconds) {
    fade_->stop();
    fade_->setDuration(static_cast<int>(seconds * 1000));
    fade_->setStartValue(windowOpacity());
    fade_->setEndValue(0.0);
    fade_->start();
}

bool HudWidget::prefersReducedMotion() const {
    // Desktop styles that follow the desktop's "reduce animations" setting report a zero animation time.
    return style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, this) == 0;
}

void HudWidget::announce(const std::string& text) {
    const QString name = QString::fromStdString(text);
    if (name != accessibleName()) {
        // Tells assistive technologies itself.
        setAccessibleName(name);
        return;
    }
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace ferlune
