#pragma once

#include "Core/ProblemList.h"
#include "UI/Panel/PanelView.h"
#include "UI/PanelTestSupport.h"

namespace ferlune {

// The application's objects as the tray panel sees them, with the problem list following the coordinator, the
// permission and the settings store as the program wires it.
class PanelFixture : public AppViewTest {
protected:
    PanelFixture() { problems.watch(coordinator(), permission, store); }

    // The panel's services over the fixture's objects: the harness's per-application volume and the problem list.
    PanelView::Services panelServices() {
        return {.store = store,
                .coordinator = coordinator(),
                .permission = permission,
                .main = main,
                .appVolume = &harness.appVolume,
                .problems = &problems};
    }

    ProblemList problems;
};

} // namespace ferlune
