#include "AppIcon.h"

#include "IconProvider.h"
#include "Platform/Desktop/Applications.h"
#include "Style.h"

#include <algorithm>

namespace ferlune {

AppIcon::AppIcon(const QString& bundleID, Applications& applications, QWidget* parent) : QLabel(parent) {
    setFixedSize(side, side);
    const qreal dpr = devicePixelRatioF();
    const std::vector<Applications::Installed> installed = applications.installed();
    const auto app = std::find_if(installed.begin(), installed.end(), [&bundleID](const Applications::Installed& a) {
        return QString::fromStdString(a.id) == bundleID;
    });
    if (app != installed.end()) {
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
