#pragma once

#include "GestureCore/Settings.h"

#include <string>
#include <utility>

namespace ferlune::bench {

// Settings with `count` enabled application profiles, "org.example.App0" onwards, each with its own bottom edge and
// a corner of its own. Profiles are looked up in their order, so the last one's lookup walks them all.
inline Settings withProfiles(int count) {
    Settings settings;
    settings.apps.clear();
    for (int i = 0; i < count; ++i) {
        AppProfile profile;
        profile.bundleID = "org.example.App" + std::to_string(i);
        profile.name = "App " + std::to_string(i);
        profile.enabled = true;
        profile.overrides.set(Slot::edgeBottom, ActionConfig(ActionKind::tabs));
        profile.overrides.set(Slot::cornerTopLeft, ActionConfig(ActionKind::lockScreen));
        settings.apps.push_back(std::move(profile));
    }
    return settings;
}

} // namespace ferlune::bench
