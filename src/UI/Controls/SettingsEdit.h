#pragma once

#include "Core/SettingsStore.h"
#include "GestureCore/Settings.h"

#include <utility>

namespace ferlune {

// Changes a copy of the current settings and writes the whole value back: the one way a page writes a field.
template <typename Change> void editSettings(SettingsStore& store, Change&& change) {
    Settings next = store.settings();
    std::forward<Change>(change)(next);
    store.setSettings(std::move(next));
}

} // namespace ferlune
