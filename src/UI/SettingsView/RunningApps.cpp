#include "RunningApps.h"

#include "Core/AppIdentity.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Style.h"

#include <QLabel>
#include <QString>

#include <algorithm>
#include <set>

namespace ferlune {

namespace {
constexpr int appIconSize = 18;
} // namespace

std::vector<RunningApp> runningAppChoices(std::vector<RunningApp> running) {
    std::vector<RunningApp> choices;
    std::set<std::string> seen;
    for (RunningApp& app : running) {
        if (!app.bundleIdentifier || app.bundleIdentifier->empty() || *app.bundleIdentifier == appID) {
            continue;
        }
        // Several processes of one application share its identifier; each would add the same entry.
        if (seen.insert(*app.bundleIdentifier).second) {
            choices.push_back(std::move(app));
        }
    }
    // UTF-8 bytes of the composed form compare in the order of the characters' code points.
    auto key = [](const RunningApp& app) {
        return QString::fromStdString(app.localizedName.value_or(std::string()))
            .normalized(QString::NormalizationForm_C)
            .toStdString();
    };
    std::stable_sort(choices.begin(), choices.end(),
                     [&](const RunningApp& a, const RunningApp& b) { return key(a) < key(b); });
    return choices;
}

QWidget* appIconView(const std::optional<DesktopEntry>& entry, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setFixedSize(appIconSize, appIconSize);
    icon->setScaledContents(true);
    if (entry) {
        icon->setPixmap(IconProvider::appIcon(QString::fromStdString(entry->icon), appIconSize * 2));
    } else {
        // A plain application tile (a dashed square reads as an unchecked box), in the text colour around it,
        // drawn again on a switch between light and dark.
        Style::setSymbol(icon, QStringLiteral("app.generic"), appIconSize, Style::secondaryOpacity);
    }
    return icon;
}

} // namespace ferlune
