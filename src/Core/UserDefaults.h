#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

class QSettings;

namespace ferlune {

// The few small values kept outside the settings file: window state ("settingsTab", "micBadgeOrigin"), one-time
// flags ("migratedFromNesk"), the record of a microphone mute still in effect, and the debug switches. Main
// thread only.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // An invalid QVariant when the key has no value.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;

    bool contains(const QString& key) const { return value(key).isValid(); }
    // The key as a Boolean; `fallback` when it has no value. Stored texts "true"/"false" read as such.
    bool boolValue(const QString& key, bool fallback = false) const;
    // The key as text; none when it has no value.
    std::optional<QString> stringValue(const QString& key) const;
};

// The user defaults in a file of their own (QSettings' INI format at an explicit path, never the organisation
// lookup), written through after every change so that another process sees them at once.
class FileUserDefaults final : public UserDefaults {
public:
    explicit FileUserDefaults(const std::filesystem::path& file);
    ~FileUserDefaults() override;

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

private:
    std::unique_ptr<QSettings> settings_;
};

// The in-memory twin for tests and the screenshot launch.
class MemoryUserDefaults final : public UserDefaults {
public:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

private:
    std::map<QString, QVariant> values_;
};

} // namespace ferlune
