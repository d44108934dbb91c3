#pragma once

#include "Core/SettingsStore.h"

namespace ferlune {

// Counts the changes a store publishes: a view that only shows the settings must leave it at zero.
class StoreWriteCounter {
public:
    explicit StoreWriteCounter(SettingsStore& store)
        : subscription_(store.subscribe([this](const Settings&) { ++count_; })) {}
    int count() const { return count_; }
    void reset() { count_ = 0; }

private:
    int count_ = 0;
    Subscription subscription_;
};

} // namespace ferlune
