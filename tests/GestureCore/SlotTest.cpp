/*
 * Checks the gesture vocabulary enums (Edge, Corner, Slot, HapticLevel, ActionKind) against their
 * text names, the mapping from slots to edges and corners, and the allowed-kind lists and
 * predicates derived from the facts table. allCases<E>() supplies the cases in declaration order,
 * and the helpers index it in step with the expected names. Most checks are driven by facts(kind),
 * so adding a kind or changing its row changes what these tests demand.
 */
#include "GestureCore/Slot.h"
#include "GestureCore/ActionKind.h"
#include "GestureCore/HapticLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace ferlune;

namespace {

// Compares the i-th case with the i-th expected name in both directions. The size assertion comes
// first so that cases[i] stays in range; on a mismatch, ASSERT_EQ returns from this void helper.
template <typename E> void expectNamesRoundTrip(std::initializer_list<std::string_view> expectedOrder) {
    const auto cases = allCases<E>();
    ASSERT_EQ(cases.size(), expectedOrder.size());
    std::size_t i = 0;
    for (std::string_view name : expectedOrder) {
        EXPECT_EQ(rawValue(cases[i]), name);
        // The streamed name shows which entry failed to parse back.
        EXPECT_EQ(fromRawValue<E>(name), cases[i]) << name;
        ++i;
    }
}

// True when kind appears anywhere in kinds, found by a linear search.
bool contains(const std::vector<ActionKind>& kinds, ActionKind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

} // namespace

TEST(Vocabulary, CasesAreListedInDeclarationOrderUnderTheirNames) {
    // The Slot names list the edges first, in Edge's order, then the corners, in Corner's order.
    expectNamesRoundTrip<Edge>({"left", "right", "top", "bottom"});
    expectNamesRoundTrip<Corner>({"topLeft", "topRight", "bottomLeft", "bottomRight"});
    expectNamesRoundTrip<Slot>({"edgeLeft", "edgeRight", "edgeTop", "edgeBottom", "cornerTopLeft", "cornerTopRight",
                                "cornerBottomLeft", "cornerBottomRight"});
    expectNamesRoundTrip<HapticLevel>({"off", "light", "medium", "strong"});
}

// The kinds grow; each reads back from its own name, and no two share one. The names stored in settings files are
// held by the settings-file fixtures.
TEST(Vocabulary, EveryKindReadsBackFromItsName) {
    // Collects every name seen so far; insert reporting false means a second kind already uses
    // that name.
    std::set<std::string_view> names;
    for (const ActionKind kind : allCases<ActionKind>()) {
        EXPECT_EQ(fromRawValue<ActionKind>(rawValue(kind)), kind) << rawValue(kind);
        EXPECT_TRUE(names.insert(rawValue(kind)).second) << rawValue(kind) << " twice";
        // An empty name would also be rejected, since it could never be told apart in a settings
        // file.
        EXPECT_FALSE(rawValue(kind).empty());
    }
}

TEST(Vocabulary, OnlyTheExactCaseNameNamesACase) {
    // Leading and trailing spaces, other letter cases, the empty string and a prefix are all
    // rejected, so parsing neither trims nor folds case.
    for (std::string_view text : {"Left", " left", "left ", "LEFT", "", "lef"}) {
        EXPECT_FALSE(fromRawValue<Edge>(text)) << '"' << text << '"';
    }
    // Matching stays case-sensitive inside compound names too.
    EXPECT_FALSE(fromRawValue<Slot>("edgeleft"));
    EXPECT_FALSE(fromRawValue<ActionKind>("Volume"));
}

TEST(Vocabulary, SlotsMapPositionallyToEdgesAndCorners) {
    // Each edge's slot must count as an edge, map back to that same edge and have no corner; the
    // corner loop below checks the mirror case.
    for (Edge edge : allCases<Edge>()) {
        const Slot slot = slotFor(edge);
        EXPECT_TRUE(isEdge(slot));
        EXPECT_EQ(edgeOf(slot), edge);
        EXPECT_FALSE(cornerOf(slot));
    }
    for (Corner corner : allCases<Corner>()) {
        const Slot slot = slotFor(corner);
        EXPECT_FALSE(isEdge(slot));
        EXPECT_EQ(cornerOf(slot), corner);
        EXPECT_FALSE(edgeOf(slot));
    }
    EXPECT_EQ(slotFor(Edge::top), Slot::edgeTop);
    EXPECT_EQ(slotFor(Corner::bottomLeft), Slot::cornerBottomLeft);
    // Only left and right count as vertical edges.
    EXPECT_TRUE(isVertical(Edge::left) && isVertical(Edge::right));
    EXPECT_FALSE(isVertical(Edge::top) || isVertical(Edge::bottom));
    // edgeSlots and cornerSlots are fixed arrays in declaration order.
    EXPECT_EQ(edgeSlots(), (std::array{Slot::edgeLeft, Slot::edgeRight, Slot::edgeTop, Slot::edgeBottom}));
    EXPECT_EQ(cornerSlots(),
              (std::array{Slot::cornerTopLeft, Slot::cornerTopRight, Slot::cornerBottomLeft, Slot::cornerBottomRight}));
}

// Each place lists the kinds its row allows, each once, "Off" last; a flick offers what a corner does but holds,
// in the corner's order. asUsual is offered by the profile choosers only.
TEST(Vocabulary, AllowedKindListsFollowThePlacesOfTheTable) {
    struct List {
        ActionPlace place;
        std::vector<ActionKind> kinds;
    };
    const List lists[] = {
        {ActionPlace::edge, edgeKinds()}, {ActionPlace::corner, cornerKinds()}, {ActionPlace::flick, flickKinds()}};
    for (const List& list : lists) {
        SCOPED_TRACE(std::string(rawValue(list.place)));
        for (const ActionKind kind : allCases<ActionKind>()) {
            // Each kind must appear exactly once if its facts row lists this place and never
            // otherwise, which catches both duplicates and omissions.
            EXPECT_EQ(std::count(list.kinds.begin(), list.kinds.end(), kind),
                      facts(kind).places.contains(list.place) ? 1 : 0)
                << rawValue(kind);
        }
        // Asserted before back() so that an empty list is never read past its end.
        ASSERT_FALSE(list.kinds.empty());
        EXPECT_EQ(list.kinds.back(), ActionKind::none);
        EXPECT_FALSE(contains(list.kinds, ActionKind::asUsual));
    }
    // Builds the corner list without its hold kinds, keeping order; the flick list must match it
    // exactly, order included.
    std::vector<ActionKind> cornersButHolds;
    std::copy_if(cornerKinds().begin(), cornerKinds().end(), std::back_inserter(cornersButHolds),
                 [](ActionKind kind) { return !usesHold(kind); });
    EXPECT_EQ(flickKinds(), cornersButHolds);
    // none is the only kind that the edge and corner lists may share.
    for (const ActionKind kind : edgeKinds()) {
        EXPECT_TRUE(kind == ActionKind::none || !contains(cornerKinds(), kind))
            << rawValue(kind) << " is both a slide and a tap";
    }
}

// The predicates the engine and the dispatcher use agree with the roles and needs of the rows.
TEST(Vocabulary, KindPredicatesFollowTheRows) {
    // These counters make the test fail if no kind falls in a category, which would leave the
    // checks inside the loop passing with nothing to check.
    int levels = 0;
    int appSpecific = 0;
    int holds = 0;
    for (const ActionKind kind : allCases<ActionKind>()) {
        const ActionKindFacts& f = facts(kind);
        SCOPED_TRACE(std::string(f.name));
        // Each predicate must equal the facts field it stands for, for every kind.
        EXPECT_EQ(isLevel(kind), f.role == ActionRole::level);
        EXPECT_EQ(usesHold(kind), f.role == ActionRole::hold);
        EXPECT_EQ(takesParameter(kind), f.parameter != ActionParameter::none);
        // Profiles override most the slides that post keys to the application in front.
        if (isAppSpecific(kind)) {
            // An app-specific kind must be placeable on an edge and need key posting.
            EXPECT_TRUE(f.places.contains(ActionPlace::edge));
            EXPECT_TRUE(needs(kind, DesktopFacility::keyPosting));
        }
        levels += isLevel(kind) ? 1 : 0;
        appSpecific += isAppSpecific(kind) ? 1 : 0;
        holds += usesHold(kind) ? 1 : 0;
    }
    EXPECT_GT(levels, 0);
    EXPECT_GT(appSpecific, 0);
    EXPECT_GT(holds, 0);
}
