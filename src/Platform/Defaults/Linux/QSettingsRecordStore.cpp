#include "QSettingsRecordStore.h"

#include "Platform/Defaults/DefaultsFile.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <cstdlib>

namespace ferlune {

QSettingsRecordStore::QSettingsRecordStore(const std::filesystem::path& file) {
    // Without a usable file the records live as long as the program.
    if (DefaultsFile::setAsideIfUnusable(file)) {
        settings_ = std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat);
    }
}

QSettingsRecordStore::~QSettingsRecordStore() = default;

std::filesystem::path QSettingsRecordStore::defaultFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path folder;
    if (config != nullptr && *config == '/') {
        folder = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folder = std::filesystem::path(home) / ".config";
    } else {
        folder = ".config";
    }
    return folder / "Ferlune" / "Ferlune.conf";
}

std::optional<std::string> QSettingsRecordStore::data(const std::string& key) const {
    if (!settings_) {
        const auto found = memory_.find(key);
        return found == memory_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    const QVariant value = settings_->value(QString::fromStdString(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QSettingsRecordStore::setData(const std::string& key, const std::string& value) {
    if (!settings_) {
        memory_[key] = value;
        return;
    }
    settings_->setValue(QString::fromStdString(key), QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    settings_->sync();
}

void QSettingsRecordStore::remove(const std::string& key) {
    if (!settings_) {
        memory_.erase(key);
        return;
    }
    settings_->remove(QString::fromStdString(key));
    settings_->sync();
}

} // namespace ferlune
