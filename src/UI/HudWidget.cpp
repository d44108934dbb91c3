#include "HudWidget.h"

#include "IconProvider.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace ferlune {

HudWidget::HudWidget(QWidget* parent)
    : OverlayPanel(parent), icon_(new QLabel(this)), label_(new QLabel(this)), bar_(new QProgressBar(this)),
      fade_(new QPropertyAnimation(this, "windowOpacity", this)) {
    setFixedSize(200, 200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 28, 20, 24);
    layout->setSpacing(12);
    layout->addStretch();
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setFixedHeight(symbolSize);
    layout->addWidget(icon_, 0, Qt::AlignHCenter);
    QFont font = label_->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setFixedWidth(textWidth);
    // Two lines at most; longer texts are cut.
    label_->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2 + 2);
    label_->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(label_, 0, Qt::AlignHCenter);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setFixedSize(barWidth, 6);
    layout->addWidget(bar_, 0, Qt::AlignHCenter);
    layout->addStretch();
}

HudWidget::~HudWidget() = default;

void HudWidget::setContent(const std::optional<std::string>& symbol, const std::string& text,
                           std::optional<double> barValue) {
    if (symbol) {
        icon_->setPixmap(IconProvider::symbol(QString::fromStdString(*symbol), symbolSize, Qt::white));
        icon_->show();
    } else {
        icon_->clear();
    }
    QString shown = QString::fromStdString(text);
    label_->setText(shown);
    icon_->setAccessibleName(shown);
    if (barValue) {
        bar_->setValue(static_cast<int>(std::lround(*barValue)));
        bar_->show();
    } else {
        bar_->hide();
    }
}

void HudWidget::moveTo(Point topLeft) {
    move(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)));
}

void HudWidget::orderFront() {
    fade_->stop();
    setWindowOpacity(1.0);
    show();
    raise();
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
    setAccessibleName(QString::fromStdString(text));
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace ferlune
