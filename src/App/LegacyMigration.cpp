#include "LegacyMigration.h"

#include "Core/ConfigPaths.h"
#include "Core/UserDefaults.h"
#include "GestureCore/RegularFile.h"
#include "GestureCore/SettingsIO.h"
#include "Platform/Defaults/DefaultsFile.h"

#include <QSettings>

#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

namespace ferlune::LegacyMigration {

namespace {

const QString migratedKey = QStringLiteral("migratedFromNesk");

void copyDefaults(const std::filesystem::path& neskDefaults, UserDefaults& defaults) {
    if (defaults.boolValue(migratedKey)) {
        return;
    }
    // The predecessor's file is not ours to move: one that cannot be read safely is passed over and left where
    // it is.
    const std::optional<std::string> problem = DefaultsFile::problem(neskDefaults);
    std::error_code ec;
    std::vector<std::pair<QString, QVariant>> taken;
    if (problem) {
        std::fprintf(stderr, "Ferlune: %s passed over: %s\n", neskDefaults.c_str(), problem->c_str());
    } else if (std::filesystem::exists(neskDefaults, ec)) {
        const QSettings nesk(QString::fromStdString(neskDefaults.string()), QSettings::IniFormat);
        for (const QString& key : nesk.allKeys()) {
            // What Ferlune already set itself stays.
            if (!defaults.contains(key)) {
                taken.emplace_back(key, nesk.value(key));
            }
        }
    }
    taken.emplace_back(migratedKey, true);
    defaults.setValues(taken);
}

} // namespace

Paths defaultPaths() {
    const std::filesystem::path nesk = ConfigPaths::configHome() / "Nesk";
    return Paths{ConfigPaths::settingsFile(), nesk / "settings.json", nesk / "Nesk.conf"};
}

bool copyIfAbsent(const std::filesystem::path& from, const std::filesystem::path& to) {
    const RegularFile::ReadResult bytes = RegularFile::read(from, SettingsIO::maxFileBytes, RegularFile::Links::follow);
    // A file that appeared meanwhile stays, and the copy appears complete or not at all.
    return bytes && RegularFile::create(to, *bytes);
}

void run(const Paths& paths, UserDefaults& defaults) {
    copyDefaults(paths.neskDefaults, defaults);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(paths.settings, ec))) {
        copyIfAbsent(paths.neskSettings, paths.settings);
    }
}

} // namespace ferlune::LegacyMigration
