/*
 * Checks CallOverlay's decisions: whether a call preset replaces the slots during a call, and
 * whether calls need watching at all. Each test builds Settings, calls decide() with an in-call
 * flag, and reads active(), watching and the overlaid settings. One test also calls dismiss() and
 * callChanged() on a single overlay, to check that a dismissal holds across decide() calls.
 */
#include "Core/CallOverlay.h"

#include "GestureCore/Settings.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

// Call settings with their own preset, tabs on the right edge.
Settings withCallPreset(bool autoPreset) {
    Settings settings;
    NamedPreset preset;
    preset.name = "Calls";
    // There is a single slot, tabs on the right edge, so the overlaid settings can be told apart
    // from the defaults.
    preset.slots.set(slotFor(Edge::right), ActionConfig(ActionKind::tabs));
    settings.call.autoPreset = autoPreset;
    // The overlay finds the preset by this id string, so replacing it later leaves no matching
    // preset.
    settings.call.presetID = preset.id.string();
    settings.customPresets.push_back(std::move(preset));
    return settings;
}

TEST(CallOverlayTest, ThePresetOverlaysOnlyDuringACallWithAutoPresetAndAnExistingPreset) {
    struct Row {
        bool inCall;
        bool autoPreset;
        bool presetExists;
        bool active;
    };
    // Only the row with all three conditions true is active; each other row turns off one
    // condition.
    const Row rows[] = {
        {true, true, true, true},
        {false, true, true, false},
        {true, false, true, false},
        {true, true, false, false},
    };
    for (const Row& row : rows) {
        Settings settings = withCallPreset(row.autoPreset);
        if (!row.presetExists) {
            settings.call.presetID = "a preset deleted since";
        }
        const CallOverlay::Decision decision = CallOverlay().decide(settings, row.inCall);
        EXPECT_EQ(decision.active(), row.active)
            << "in call " << row.inCall << ", auto preset " << row.autoPreset << ", preset " << row.presetExists;
        if (decision.active()) {
            EXPECT_EQ(*decision.settings, settings.overlayingCallPreset());
            // The overlaid settings carry the preset's slots in global.
            const auto right = decision.settings->global.get(slotFor(Edge::right));
            ASSERT_TRUE(right.has_value());
            EXPECT_EQ(right->kind, ActionKind::tabs) << "the preset's slots, not the applied ones";
        }
    }
}

TEST(CallOverlayTest, ADismissalLastsUntilTheCallStartsOrEnds) {
    const Settings settings = withCallPreset(true);
    CallOverlay overlay;
    // Because of the dismissal before the first decide, the overlay stays off for this call.
    overlay.dismiss();
    EXPECT_FALSE(overlay.decide(settings, true).active());
    EXPECT_TRUE(overlay.decide(settings, true).watching) << "a dismissal stops no watching";
    // A change of call state clears the dismissal.
    overlay.callChanged();
    EXPECT_TRUE(overlay.decide(settings, true).active());
}

TEST(CallOverlayTest, AnyCallSettingThatNeedsCallsWatchesThem) {
    struct Row {
        bool autoPreset;
        bool muteOnStart;
        MicBadgeMode badge;
        bool watching;
    };
    // Watching follows autoPreset, muteOnStart or a badge shown in calls; a badge shown only when
    // muted needs no call state.
    const Row rows[] = {
        {false, false, MicBadgeMode::off, false},    {false, false, MicBadgeMode::whenMuted, false},
        {true, false, MicBadgeMode::off, true},      {false, true, MicBadgeMode::off, true},
        {false, false, MicBadgeMode::inCalls, true},
    };
    for (const Row& row : rows) {
        Settings settings;
        settings.call.autoPreset = row.autoPreset;
        settings.call.muteOnStart = row.muteOnStart;
        settings.call.badge = row.badge;
        const CallOverlay::Decision decision = CallOverlay().decide(settings, false);
        EXPECT_EQ(decision.watching, row.watching) << row.autoPreset << row.muteOnStart << static_cast<int>(row.badge);
        EXPECT_FALSE(decision.active()) << "no call, no overlay";
    }
}

} // namespace
} // namespace ferlune
