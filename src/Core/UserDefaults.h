#pragma once

#include "Platform/Concurrency/Executor.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;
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
    // Several values as one change.
    virtual void setValues(const std::vector<std::pair<QString, QVariant>>& values) {
        for (const auto& [key, value] : values) {
            setValue(key, value);
        }
    }

    // From now on changes are written `burstSeconds` after the last of a burst (`main` runs the write), not one
    // by one; none writes what is pending and goes back to writing every change at once.
    virtual void writeAfterBursts(Executor* main) { (void)main; }

    bool contains(const QString& key) const { return value(key).isValid(); }
    // The key as a Boolean; `fallback` when it has no value. Stored texts "true"/"false" read as such.
    bool boolValue(const QString& key, bool fallback = false) const;
    // The key as text; none when it has no value.
    std::optional<QString> stringValue(const QString& key) const;
};

// The user defaults in a file of their own (QSettings' INI format at an explicit path, never the organisation
// lookup). The file is checked before QSettings reads it: one that cannot be used is moved aside
// (DefaultsFile). Changes are written at once, or after a burst once writeAfterBursts() is given a queue, so that
// dragging a window does not rewrite the file at every step.
class FileUserDefaults final : public UserDefaults {
public:
    // Changes closer together than this are written together.
    static constexpr double burstSeconds = 1.0;

    explicit FileUserDefaults(const std::filesystem::path& file);
    // Writes what is pending.
    ~FileUserDefaults() override;

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void setValues(const std::vector<std::pair<QString, QVariant>>& values) override;
    void writeAfterBursts(Executor* main) override;

    // How many times the file was written, for tests.
    int writes() const { return writes_; }

private:
    void changed();
    void write();

    std::unique_ptr<QSettings> settings_;
    // Stands in for a file that could neither be used nor moved aside: nothing is kept, nothing is lost.
    std::unique_ptr<class MemoryUserDefaults> memory_;
    // QSettings would otherwise write every change on the next turn of the event loop by itself.
    std::unique_ptr<QObject> holdWrites_;
    Executor* main_ = nullptr;
    DelayedTask pending_;
    bool dirty_ = false;
    int writes_ = 0;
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
