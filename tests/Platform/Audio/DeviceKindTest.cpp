/*
 * Checks deviceKind against a table of property sets, each shaped the way PulseAudio or PipeWire
 * reports a device. Each case is labelled, so a failed expectation names the set that was judged
 * wrongly.
 */
#include "Platform/Audio/DeviceKind.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

// Property sets as the two servers list them (the keys that decide; the rest left out).
TEST(DeviceKindTest, DecidesFromThePropertiesBothServersGive) {
    struct Case {
        // Printed after a failed check to name the case.
        const char* what;
        SoundServer::Properties properties;
        DeviceKind expected;
    };
    // The cases also fix which key wins. A filter class stays virtual even with an ALSA api. An
    // ALSA api or a bluez5 factory counts as hardware even on a node marked virtual. A set with no
    // sign of hardware falls to virtual.
    const Case cases[] = {
        {"PulseAudio ALSA card", {{"device.api", "alsa"}, {"device.class", "sound"}}, DeviceKind::hardware},
        {"PulseAudio Bluetooth headset", {{"device.api", "bluez"}, {"device.bus", "bluetooth"}}, DeviceKind::hardware},
        {"PulseAudio null sink", {{"device.class", "abstract"}}, DeviceKind::virtualDevice},
        {"PulseAudio monitor", {{"device.class", "monitor"}}, DeviceKind::monitor},
        {"PulseAudio echo canceller", {{"device.class", "filter"}}, DeviceKind::virtualDevice},
        {"PipeWire ALSA node",
         {{"device.api", "alsa"}, {"factory.name", "api.alsa.pcm.sink"}, {"media.class", "Audio/Sink"}},
         DeviceKind::hardware},
        {"PipeWire null sink",
         {{"factory.name", "support.null-audio-sink"}, {"media.class", "Audio/Sink"}},
         DeviceKind::virtualDevice},
        {"PipeWire monitor of a null sink",
         {{"factory.name", "support.null-audio-sink"}, {"device.class", "monitor"}},
         DeviceKind::monitor},
        {"PipeWire virtual source",
         {{"factory.name", "support.null-audio-sink"}, {"media.class", "Audio/Source/Virtual"}},
         DeviceKind::virtualDevice},
        {"PipeWire pipe source", {{"device.class", "sound"}, {"node.virtual", "true"}}, DeviceKind::virtualDevice},
        {"PipeWire card read through a pipe", {{"device.api", "alsa"}, {"node.virtual", "true"}}, DeviceKind::hardware},
        {"PulseAudio filter on a card's sink",
         {{"device.class", "filter"}, {"device.api", "alsa"}},
         DeviceKind::virtualDevice},
        {"PipeWire Bluetooth node", {{"factory.name", "api.bluez5.a2dp.sink"}}, DeviceKind::hardware},
        {"no sign of hardware", {{"device.description", "Something"}}, DeviceKind::virtualDevice},
    };
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT, so every case is tried and each failure is reported with its
        // label.
        EXPECT_EQ(deviceKind(c.properties), c.expected) << c.what;
    }
}

} // namespace
} // namespace ferlune
