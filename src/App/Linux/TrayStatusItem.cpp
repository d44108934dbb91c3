#include "TrayStatusItem.h"

#include <QSystemTrayIcon>

namespace ferlune {

TrayStatusItem::TrayStatusItem() : icon_(std::make_unique<QSystemTrayIcon>()) {
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // A left click is Trigger; a right click is Context (XEmbed) or ContextMenu (StatusNotifier),
                         // which Qt also reports as Context.
                         if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) && onClick) {
                             onClick();
                         }
                     });
    icon_->setIcon(QIcon());
    icon_->show();
}

TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::setIcon(const QIcon& icon) {
    icon_->setIcon(icon);
}

void TrayStatusItem::setToolTip(const QString& text) {
    icon_->setToolTip(text);
}

QRect TrayStatusItem::geometry() const {
    return icon_->geometry();
}

} // namespace ferlune
