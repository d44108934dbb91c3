#pragma once

#include "Platform/Defaults/RecordStore.h"

#include <filesystem>
#include <map>
#include <memory>

class QSettings;

namespace ferlune {

// Records in the user defaults' INI file through QSettings, written through to the disk at every change, before
// the change they record is made. The file is checked before QSettings reads it (DefaultsFile).
class QSettingsRecordStore final : public RecordStore {
public:
    explicit QSettingsRecordStore(const std::filesystem::path& file);
    ~QSettingsRecordStore() override;
    QSettingsRecordStore(const QSettingsRecordStore&) = delete;
    QSettingsRecordStore& operator=(const QSettingsRecordStore&) = delete;

    // "Ferlune.conf" in the program's folder of $XDG_CONFIG_HOME (~/.config when unset or relative).
    static std::filesystem::path defaultFile();

    std::optional<std::string> data(const std::string& key) const override;
    void setData(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;

private:
    std::unique_ptr<QSettings> settings_;
    std::map<std::string, std::string> memory_;
};

} // namespace ferlune
