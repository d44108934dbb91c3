#include "AppIcon.h"

#include "IconProvider.h"
#include "Platform/Desktop/Applications.h"
#include "Style.h"

namespace ferlune {

AppIcon::AppIcon(const QString& bundleID, Applications& applications, QWidget* parent) : QLabel(parent) {
    setFixedSize(side, side);
    const qreal dpr = devicePixelRatioF();
    if (auto app = applications.find(bundleID.toStdString())) {
        found_ = true;
        QPixmap icon = IconProvider::appIcon(QString::fromStdString(app->icon), static_cast<int>(side * dpr));
        icon.setDevicePixelRatio(dpr);
        setPixmap(icon);
    } else {
        setPixmap(IconProvider::symbol(QStringLiteral("app.dashed"), side, Style::secondary(), dpr));
    }
    setScaledContents(true);
}

} // namespace ferlune
