#include "AppStripWidget.h"

#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace ferlune {

AppStripWidget::AppStripWidget(QWidget* parent) : OverlayPanel(parent), row_(new QHBoxLayout), label_(new QLabel) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 16, 22, 14);
    layout->setSpacing(8);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    row_->setSpacing(14);
    layout->addLayout(row_);
    // The strip's size follows its content, the name's font included.
    label_->setFont(Style::overlayFont(labelPixels, QFont::DemiBold));
    // Names come from desktop entries anyone can install: markup in them is shown as typed.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(label_);
}

void AppStripWidget::setContent(const std::vector<Item>& items, const std::string& label) {
    // A step changes which icon is large: the labels stay, only their pictures change.
    while (row_->count() > static_cast<int>(items.size())) {
        QLayoutItem* item = row_->takeAt(row_->count() - 1);
        delete item->widget();
        delete item;
    }
    while (row_->count() < static_cast<int>(items.size())) {
        row_->addWidget(new QLabel, 0, Qt::AlignVCenter);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int size = static_cast<int>(std::lround(items[i].size));
        auto* view = static_cast<QLabel*>(row_->itemAt(static_cast<int>(i))->widget());
        view->setFixedSize(size, size);
        view->setPixmap(iconFor(items[i].icon, size, items[i].alpha));
    }
    label_->setText(QString::fromStdString(label));
}

QPixmap AppStripWidget::iconFor(const std::string& name, int size, double alpha) {
    const IconKey key{name, size, alpha};
    if (const auto found = icons_.find(key); found != icons_.end()) {
        return found->second;
    }
    const QPixmap icon = IconProvider::appIcon(QString::fromStdString(name), size);
    QPixmap faded(size, size);
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(alpha);
    // Scaled up or down to the square, keeping its proportions: a wide icon is centred, not stretched.
    QRect target(QPoint(), icon.size().scaled(size, size, Qt::KeepAspectRatio));
    target.moveCenter(faded.rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, icon);
    painter.end();
    return icons_.emplace(key, faded).first->second;
}

std::optional<AppStripView::Size> AppStripWidget::fittingSize() {
    adjustSize();
    QSize hint = sizeHint();
    return Size{static_cast<double>(hint.width()), static_cast<double>(hint.height())};
}

void AppStripWidget::moveTo(Point topLeft) {
    move(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)));
}

void AppStripWidget::orderOut() {
    hide();
    // Shown again, the strip reads its entries again, and their icons may have changed meanwhile.
    icons_.clear();
}

void AppStripWidget::orderFront() {
    setWindowOpacity(1.0);
    show();
    raise();
}

} // namespace ferlune
