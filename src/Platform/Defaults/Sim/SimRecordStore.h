#pragma once

#include "Platform/Defaults/RecordStore.h"

#include <map>

namespace ferlune {

// User defaults held in memory; `writes` counts every change, so tests see when something was saved.
class SimRecordStore final : public RecordStore {
public:
    std::optional<std::string> data(const std::string& key) const override {
        const auto found = values.find(key);
        return found != values.end() ? std::optional(found->second) : std::nullopt;
    }
    void setData(const std::string& key, const std::string& value) override {
        values[key] = value;
        ++writes;
    }
    void remove(const std::string& key) override {
        values.erase(key);
        ++writes;
    }

    std::map<std::string, std::string> values;
    int writes = 0;
};

} // namespace ferlune
