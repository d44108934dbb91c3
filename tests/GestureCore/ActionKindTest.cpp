#include "GestureCore/ActionKind.h"

#include <gtest/gtest.h>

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

// The table replaced separate lists; what the rest of the program derives from it must be what those lists said.
TEST(ActionKindFacts, DeriveTheRulesTheProgramFollows) {
    struct Case {
        const char* rule;
        std::vector<ActionKind> derived;
        std::vector<ActionKind> expected;
    };
    const Case cases[] = {
        {"levels",
         kindsWhere([](const auto& f) { return f.role == ActionRole::level; }),
         {volume, brightness, keyboardLight, appVolume}},
        {"overlay steps",
         kindsWhere([](const auto& f) { return f.role == ActionRole::overlayStep; }),
         {appSwitcher, clipboard}},
        {"reversed on the side edges",
         kindsWhere([](const auto& f) { return f.reversedOnSideEdges; }),
         {appSwitcher, clipboard}},
        {"holds", kindsWhere([](const auto& f) { return f.role == ActionRole::hold; }), {pushToTalk}},
        {"inactive without a keyboard light",
         kindsWhere([](const auto& f) { return f.needs.contains(DesktopFacility::keyboardLight); }),
         {keyboardLight}},
        {"greyed out without application volume",
         kindsWhere([](const auto& f) { return f.needs.contains(DesktopFacility::appVolume); }),
         {appVolume}},
        {"doing nothing by themselves",
         kindsWhere([](const auto& f) { return f.role == ActionRole::none; }),
         {none, asUsual}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.derived, c.expected) << c.rule;
    }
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

// Where a chooser puts its separators: between neighbours of different menu groups, in an application profile's
// menus (which offer asUsual first) after asUsual and two more places on each side.
TEST(ActionKindFacts, MenuGroupsEndWhereTheChoosersSeparate) {
    auto groupEnds = [](std::vector<ActionKind> kinds) {
        kinds.insert(kinds.begin(), asUsual);
        std::vector<ActionKind> ends;
        for (std::size_t i = 0; i + 1 < kinds.size(); ++i) {
            if (facts(kinds[i]).menuGroup != facts(kinds[i + 1]).menuGroup) {
                ends.push_back(kinds[i]);
            }
        }
        return ends;
    };
    EXPECT_EQ(groupEnds(edgeKinds()), (std::vector{asUsual, zoom, spaces}));
    EXPECT_EQ(groupEnds(cornerKinds()), (std::vector{asUsual, nextOutput, launchpad}));
    EXPECT_EQ(groupEnds(flickKinds()), (std::vector{asUsual, nextOutput, launchpad}));
}

} // namespace
} // namespace ferlune
