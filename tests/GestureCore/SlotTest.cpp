#include "GestureCore/Slot.h"
#include "GestureCore/ActionKind.h"
#include "GestureCore/HapticLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace ferlune;

namespace {

template <typename E> void expectNamesRoundTrip(std::initializer_list<std::string_view> expectedOrder) {
    const auto cases = allCases<E>();
    ASSERT_EQ(cases.size(), expectedOrder.size());
    std::size_t i = 0;
    for (std::string_view name : expectedOrder) {
        EXPECT_EQ(rawValue(cases[i]), name);
        EXPECT_EQ(fromRawValue<E>(name), cases[i]) << name;
        ++i;
    }
}

bool contains(const std::vector<ActionKind>& kinds, ActionKind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

} // namespace

TEST(Vocabulary, CasesAreListedInDeclarationOrderUnderTheirNames) {
    expectNamesRoundTrip<Edge>({"left", "right", "top", "bottom"});
    expectNamesRoundTrip<Corner>({"topLeft", "topRight", "bottomLeft", "bottomRight"});
    expectNamesRoundTrip<Slot>({"edgeLeft", "edgeRight", "edgeTop", "edgeBottom", "cornerTopLeft", "cornerTopRight",
                                "cornerBottomLeft", "cornerBottomRight"});
    expectNamesRoundTrip<HapticLevel>({"off", "light", "medium", "strong"});
    expectNamesRoundTrip<ActionKind>(
        {"none",           "asUsual",     "volume",      "brightness",  "keyboardLight", "tracks",     "tabs",
         "videoScrub",     "zoom",        "spaces",      "mute",        "playPause",     "micMute",    "nextOutput",
         "missionControl", "appWindows",  "showDesktop", "screenshot",  "lockScreen",    "launchpad",  "shortcut",
         "openApp",        "customKey",   "windowLeft",  "windowRight", "windowFill",    "pushToTalk", "spotlight",
         "appVolume",      "appSwitcher", "clipboard"});
}

TEST(Vocabulary, OnlyTheExactCaseNameNamesACase) {
    for (std::string_view text : {"Left", " left", "left ", "LEFT", "", "lef"}) {
        EXPECT_FALSE(fromRawValue<Edge>(text)) << '"' << text << '"';
    }
    EXPECT_FALSE(fromRawValue<Slot>("edgeleft"));
    EXPECT_FALSE(fromRawValue<ActionKind>("Volume"));
}

TEST(Vocabulary, SlotsMapPositionallyToEdgesAndCorners) {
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
    EXPECT_TRUE(isVertical(Edge::left) && isVertical(Edge::right));
    EXPECT_FALSE(isVertical(Edge::top) || isVertical(Edge::bottom));
    EXPECT_EQ(edgeSlots(), (std::array{Slot::edgeLeft, Slot::edgeRight, Slot::edgeTop, Slot::edgeBottom}));
    EXPECT_EQ(cornerSlots(),
              (std::array{Slot::cornerTopLeft, Slot::cornerTopRight, Slot::cornerBottomLeft, Slot::cornerBottomRight}));
}

TEST(Vocabulary, AllowedKindListsKeepTheirOrderAndBoundaries) {
    using enum ActionKind;
    EXPECT_EQ(edgeKinds(), (std::vector{volume, brightness, keyboardLight, tracks, tabs, videoScrub, zoom, spaces,
                                        appVolume, appSwitcher, clipboard, none}));
    EXPECT_EQ(cornerKinds(), (std::vector{mute, playPause, micMute, pushToTalk, nextOutput, missionControl, appWindows,
                                          showDesktop, screenshot, lockScreen, launchpad, spotlight, windowLeft,
                                          windowRight, windowFill, shortcut, openApp, customKey, none}));

    std::vector<ActionKind> expectedFlicks = cornerKinds();
    expectedFlicks.erase(expectedFlicks.begin() + 3);
    EXPECT_EQ(flickKinds(), expectedFlicks);
    EXPECT_EQ(flickKinds().size(), 18u);
    EXPECT_FALSE(contains(flickKinds(), pushToTalk));

    for (const auto* list : {&edgeKinds(), &cornerKinds()}) {
        EXPECT_FALSE(contains(*list, asUsual));
    }
    for (ActionKind kind : {appVolume, appSwitcher, clipboard}) {
        EXPECT_TRUE(contains(edgeKinds(), kind));
        EXPECT_FALSE(contains(cornerKinds(), kind));
        EXPECT_FALSE(contains(flickKinds(), kind));
    }
    for (ActionKind kind : {shortcut, openApp, customKey}) {
        EXPECT_FALSE(contains(edgeKinds(), kind));
        EXPECT_TRUE(contains(cornerKinds(), kind));
        EXPECT_TRUE(contains(flickKinds(), kind));
    }
}

TEST(Vocabulary, KindPredicates) {
    using enum ActionKind;
    std::vector<ActionKind> levels, appSpecific, holds;
    for (ActionKind kind : allCases<ActionKind>()) {
        if (isLevel(kind)) {
            levels.push_back(kind);
        }
        if (isAppSpecific(kind)) {
            appSpecific.push_back(kind);
        }
        if (usesHold(kind)) {
            holds.push_back(kind);
        }
    }
    EXPECT_EQ(levels, (std::vector{volume, brightness, keyboardLight, appVolume}));
    EXPECT_EQ(appSpecific, (std::vector{tabs, videoScrub, zoom}));
    EXPECT_EQ(holds, (std::vector{pushToTalk}));
}
