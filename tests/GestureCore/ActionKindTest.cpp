#include "GestureCore/ActionKind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ferlune {
namespace {

using enum ActionKind;

template <typename Keep> std::vector<ActionKind> kindsWhere(Keep keep) {
    std::vector<ActionKind> kinds;
    for (ActionKind kind : allCases<ActionKind>()) {
        if (keep(facts(kind))) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

// What the rest of the program derives from a row must hold for every row, present and future: a new kind takes a
// row and breaks no test unless the row itself is unsound.
TEST(ActionKindFacts, RowsAreConsistentWithTheirRole) {
    for (ActionKind kind : allCases<ActionKind>()) {
        const ActionKindFacts& f = facts(kind);
        SCOPED_TRACE(std::string(f.name));
        // A slide through an overlay is the only one that steps the other way round on the side edges.
        EXPECT_EQ(f.reversedOnSideEdges, f.role == ActionRole::overlayStep);
        if (f.role == ActionRole::level) {
            // One control per level: the kind itself says what to change.
            EXPECT_EQ(f.parameter, ActionParameter::none);
        }
        if (f.role == ActionRole::hold) {
            EXPECT_EQ(f.places, EnumSet<ActionPlace>{ActionPlace::corner}) << "a flick cannot be held";
        }
        if (f.role == ActionRole::none) {
            EXPECT_TRUE(f.needs.empty());
            EXPECT_EQ(f.parameter, ActionParameter::none);
        }
        // The parameters are a command's (a shortcut, an application, a key) or the favourites of an overlay.
        if (f.parameter == ActionParameter::targets) {
            EXPECT_EQ(f.role, ActionRole::overlayStep);
        } else if (f.parameter != ActionParameter::none) {
            EXPECT_EQ(f.role, ActionRole::command);
        }
    }
    // Each derived rule has kinds to apply to.
    for (const ActionRole role : allCases<ActionRole>()) {
        EXPECT_FALSE(kindsWhere([role](const auto& f) { return f.role == role; }).empty()) << rawValue(role);
    }
}

// A desktop that lacks a facility runs exactly the kinds that do not need it.
TEST(ActionKindFacts, KindsRunWhereTheirNeedsAreMet) {
    for (const DesktopFacility facility : allCases<DesktopFacility>()) {
        auto lacking = EnumSet<DesktopFacility>::all();
        lacking.erase(facility);
        for (ActionKind kind : allCases<ActionKind>()) {
            EXPECT_TRUE(runsWith(kind, EnumSet<DesktopFacility>::all())) << rawValue(kind);
            EXPECT_EQ(runsWith(kind, lacking), !needs(kind, facility))
                << rawValue(kind) << " without " << rawValue(facility);
        }
    }
    EXPECT_TRUE(runsWith(ActionKind::none, {}));
    EXPECT_FALSE(runsWith(ActionKind::volume, {}));
}

TEST(ActionKindFacts, RolesFitThePlaces) {
    for (ActionKind kind : allCases<ActionKind>()) {
        const ActionKindFacts& f = facts(kind);
        EXPECT_EQ(rawValue(kind), f.name);
        if (f.role == ActionRole::none) {
            continue;
        }
        const bool slides =
            f.role == ActionRole::level || f.role == ActionRole::step || f.role == ActionRole::overlayStep;
        EXPECT_EQ(f.places.contains(ActionPlace::edge), slides) << f.name;
        EXPECT_EQ(f.places.contains(ActionPlace::corner), !slides) << f.name;
        EXPECT_EQ(f.places.contains(ActionPlace::flick), f.role == ActionRole::command) << f.name;
        EXPECT_FALSE(f.needs.empty()) << f.name << " needs something from the desktop";
    }
}

// The choosers put a separator wherever the menu group changes along a place's menu order: each group must be one
// run, or a chooser would show it in pieces. Kinds of one place never share a menu position.
TEST(ActionKindFacts, MenuGroupsAreOneRunInEveryPlace) {
    for (const ActionPlace place : allCases<ActionPlace>()) {
        const std::vector<ActionKind> kinds = kindsFor(place);
        ASSERT_FALSE(kinds.empty()) << rawValue(place);
        std::vector<int> groupsSeen;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const ActionKindFacts& f = facts(kinds[i]);
            if (i > 0) {
                EXPECT_LT(facts(kinds[i - 1]).menuOrder, f.menuOrder) << rawValue(place) << ": " << f.name;
            }
            if (groupsSeen.empty() || groupsSeen.back() != f.menuGroup) {
                EXPECT_EQ(std::count(groupsSeen.begin(), groupsSeen.end(), f.menuGroup), 0)
                    << rawValue(place) << ": group " << f.menuGroup << " comes back at " << f.name;
                groupsSeen.push_back(f.menuGroup);
            }
        }
    }
}

} // namespace
} // namespace ferlune
