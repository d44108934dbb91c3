#include "UserDefaults.h"

#include "Platform/Defaults/DefaultsFile.h"

#include <QEvent>
#include <QObject>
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

namespace {

// Swallows the requests QSettings posts to itself to write its changes on the next turn of the event loop.
class WriteRequestFilter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::UpdateRequest; }
};

} // namespace

FileUserDefaults::FileUserDefaults(const std::filesystem::path& file) {
    if (!DefaultsFile::setAsideIfUnusable(file)) {
        memory_ = std::make_unique<MemoryUserDefaults>();
        return;
    }
    settings_ = std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat);
    holdWrites_ = std::make_unique<WriteRequestFilter>();
    settings_->installEventFilter(holdWrites_.get());
}

FileUserDefaults::~FileUserDefaults() {
    pending_.cancel();
    if (dirty_) {
        write();
    }
}

QVariant FileUserDefaults::value(const QString& key) const {
    return memory_ ? memory_->value(key) : settings_->value(key);
}

void FileUserDefaults::setValue(const QString& key, const QVariant& value) {
    if (memory_) {
        memory_->setValue(key, value);
        return;
    }
    settings_->setValue(key, value);
    changed();
}

void FileUserDefaults::remove(const QString& key) {
    if (memory_) {
        memory_->remove(key);
        return;
    }
    settings_->remove(key);
    changed();
}

void FileUserDefaults::setValues(const std::vector<std::pair<QString, QVariant>>& values) {
    if (memory_) {
        memory_->setValues(values);
        return;
    }
    for (const auto& [key, value] : values) {
        settings_->setValue(key, value);
    }
    changed();
}

QStringList FileUserDefaults::keys() const {
    return memory_ ? memory_->keys() : settings_->allKeys();
}

void FileUserDefaults::writeAfterBursts(Executor* main) {
    pending_.cancel();
    if (dirty_) {
        write();
    }
    main_ = main;
}

void FileUserDefaults::changed() {
    dirty_ = true;
    if (main_ == nullptr) {
        write();
        return;
    }
    pending_.cancel();
    pending_ = main_->after(burstSeconds, [this] { write(); });
}

void FileUserDefaults::write() {
    dirty_ = false;
    settings_->sync();
    ++writes_;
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
