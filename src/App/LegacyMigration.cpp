#include "LegacyMigration.h"

#include "Core/ConfigPaths.h"
#include "Core/RegularFile.h"
#include "Core/SettingsStore.h"
#include "Core/UserDefaults.h"
#include "GestureCore/FileDescriptor.h"

#include <QSettings>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace ferlune::LegacyMigration {

namespace {

const QString migratedKey = QStringLiteral("migratedFromNesk");

void copyDefaults(const std::filesystem::path& neskDefaults, UserDefaults& defaults) {
    if (defaults.boolValue(migratedKey)) {
        return;
    }
    std::error_code ec;
    if (std::filesystem::is_regular_file(neskDefaults, ec)) {
        const QSettings nesk(QString::fromStdString(neskDefaults.string()), QSettings::IniFormat);
        for (const QString& key : nesk.allKeys()) {
            // What Ferlune already set itself stays.
            if (!defaults.contains(key)) {
                defaults.setValue(key, nesk.value(key));
            }
        }
    }
    defaults.setValue(migratedKey, true);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

Paths defaultPaths() {
    const std::filesystem::path nesk = ConfigPaths::configHome() / "Nesk";
    return Paths{ConfigPaths::settingsFile(), nesk / "settings.json", nesk / "Nesk.conf"};
}

bool copyIfAbsent(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::optional<std::string> bytes = readRegularFile(from, SettingsStore::maxImportBytes);
    if (!bytes) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(to.parent_path(), ec);
    std::string pattern = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) {
        return false;
    }
    const bool written = writeAll(fd.get(), *bytes) && ::fsync(fd.get()) == 0 && fd.close();
    // A hard link never replaces: a file that appeared meanwhile stays, and the copy appears complete or not at all.
    const bool linked = written && ::link(pattern.c_str(), to.c_str()) == 0;
    ::unlink(pattern.c_str());
    return linked;
}

void run(const Paths& paths, UserDefaults& defaults) {
    copyDefaults(paths.neskDefaults, defaults);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(paths.settings, ec))) {
        copyIfAbsent(paths.neskSettings, paths.settings);
    }
}

} // namespace ferlune::LegacyMigration
