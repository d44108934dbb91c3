#include "UserDefaults.h"

#include <QSettings>

namespace ferlune {

bool UserDefaults::boolValue(const QString& key, bool fallback) const {
    const QVariant stored = value(key);
    return stored.isValid() ? stored.toBool() : fallback;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    const QVariant stored = value(key);
    if (!stored.isValid()) {
        return std::nullopt;
    }
    return stored.toString();
}

FileUserDefaults::FileUserDefaults(const std::filesystem::path& file)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat)) {}

FileUserDefaults::~FileUserDefaults() = default;

QVariant FileUserDefaults::value(const QString& key) const {
    return settings_->value(key);
}

void FileUserDefaults::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
    settings_->sync();
}

void FileUserDefaults::remove(const QString& key) {
    settings_->remove(key);
    settings_->sync();
}

QStringList FileUserDefaults::keys() const {
    return settings_->allKeys();
}

QVariant MemoryUserDefaults::value(const QString& key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? QVariant() : found->second;
}

void MemoryUserDefaults::setValue(const QString& key, const QVariant& value) {
    values_[key] = value;
}

void MemoryUserDefaults::remove(const QString& key) {
    values_.erase(key);
}

QStringList MemoryUserDefaults::keys() const {
    QStringList list;
    for (const auto& [key, value] : values_) {
        list.push_back(key);
    }
    return list;
}

} // namespace ferlune
