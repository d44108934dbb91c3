#include "AppStripWidget.h"

#include "UI/Controls/IconProvider.h"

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
    QFont font = label_->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    // Names come from desktop entries anyone can install: markup in them is shown as typed.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(label_);
}

void AppStripWidget::setContent(const std::vector<Item>& items, const std::string& label) {
    while (QLayoutItem* item = row_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Item& item : items) {
        int size = static_cast<int>(std::lround(item.size));
        QPixmap icon = IconProvider::appIcon(QString::fromStdString(item.icon), size);
        QPixmap faded(size, size);
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(item.alpha);
        // Scaled up or down to the square, keeping its proportions: a wide icon is centred, not stretched.
        QRect target(QPoint(), icon.size().scaled(size, size, Qt::KeepAspectRatio));
        target.moveCenter(faded.rect().center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, icon);
        painter.end();
        auto* view = new QLabel;
        view->setFixedSize(size, size);
        view->setPixmap(faded);
        row_->addWidget(view, 0, Qt::AlignVCenter);
    }
    label_->setText(QString::fromStdString(label));
}

std::optional<AppStripView::Size> AppStripWidget::fittingSize() {
    adjustSize();
    QSize hint = sizeHint();
    return Size{static_cast<double>(hint.width()), static_cast<double>(hint.height())};
}

void AppStripWidget::moveTo(Point topLeft) {
    move(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)));
}

void AppStripWidget::orderFront() {
    setWindowOpacity(1.0);
    show();
    raise();
}

} // namespace ferlune
