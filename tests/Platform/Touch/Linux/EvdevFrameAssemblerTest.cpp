#include "Platform/Touch/Linux/EvdevFrameAssembler.h"
#include "Platform/Touch/Linux/EvdevRecording.h"
#include "RecordedStreams.h"

#include <gtest/gtest.h>

#include <linux/input.h>

#include <array>
#include <variant>

namespace ferlune {
namespace {

struct TimedFrame {
    double time;
    RawTouchFrame frame;
};

std::vector<TimedFrame> assemble(const EvdevRecording& recording) {
    EvdevFrameAssembler assembler(recording.description);
    std::vector<TimedFrame> frames;
    for (const auto& event : recording.events) {
        if (assembler.feed(event.type, event.code, event.value)) {
            frames.push_back({event.time(), assembler.frame()});
        }
    }
    return frames;
}

// A surface with slots 0 ... lastSlot and position axes of 10 units per mm.
EvdevDeviceDescription surface(std::int32_t lastSlot, std::int32_t maxX, std::int32_t maxY) {
    EvdevDeviceDescription description;
    description.axes[ABS_MT_SLOT] = {0, lastSlot, 0, 0, 0};
    description.axes[ABS_MT_POSITION_X] = {0, maxX, 0, 0, 10};
    description.axes[ABS_MT_POSITION_Y] = {0, maxY, 0, 0, 10};
    return description;
}

// Positions as the touch input will see them, back in mm on the recordings' 100 x 60 mm surface.
void expectContacts(const TimedFrame& frame, std::vector<std::array<double, 4>> expected) {
    ASSERT_EQ(frame.frame.size(), expected.size()) << "at t=" << frame.time;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const RawContact& contact = frame.frame[i];
        EXPECT_EQ(contact.id, static_cast<std::int32_t>(expected[i][0])) << "at t=" << frame.time;
        EXPECT_NEAR(contact.x * 100, expected[i][1], 1e-9) << "at t=" << frame.time;
        EXPECT_NEAR(contact.y * 60, expected[i][2], 1e-9) << "at t=" << frame.time;
        EXPECT_NEAR(contact.majorAxis, expected[i][3], 1e-9) << "at t=" << frame.time;
        EXPECT_TRUE(contact.touching);
    }
}

TEST(EvdevFrameAssemblerTest, TwoFingersALiftAndSlotReuse) {
    const EvdevRecording recording = loadRecording("two-fingers.yml");
    EXPECT_EQ(recording.node, "/dev/input/event7");
    EXPECT_EQ(recording.description.name, "Ferlune Test Touchpad");
    const auto frames = assemble(recording);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_DOUBLE_EQ(frames[0].time, 5.0);
    EXPECT_DOUBLE_EQ(frames[5].time, 5.05);
    expectContacts(frames[0], {{10, 5, 30, 10}});
    expectContacts(frames[1], {{10, 5, 32.5, 10}});
    expectContacts(frames[2], {{10, 5, 32.5, 10}, {11, 50, 30, 9}});
    expectContacts(frames[3], {{11, 50, 30, 9}});
    expectContacts(frames[4], {{12, 75, 32.5, 10}, {11, 50, 30, 9}});
    expectContacts(frames[5], {});
}

TEST(EvdevFrameAssemblerTest, PalmAndDroppedEvents) {
    const auto frames = assemble(loadRecording("palm-dropped.yml"));
    ASSERT_EQ(frames.size(), 5u) << "the report that ends an overrun completes no frame";
    expectContacts(frames[0], {{20, 97.5, 57.5, 10}});
    expectContacts(frames[1], {{20, 97.5, 57.5, 1000}});
    expectContacts(frames[2], {{20, 95, 57.5, 10}});
    EXPECT_DOUBLE_EQ(frames[3].time, 12.54);
    expectContacts(frames[3], {{20, 95, 55, 10}});
    expectContacts(frames[4], {});
}

TEST(EvdevFrameAssemblerTest, ContactsConvertAsTheDescriptionDoes) {
    // The assembler works the description's conversions out once; every shape of axes must give the same values.
    struct Case {
        const char* name;
        EvdevDeviceDescription description;
    };
    std::vector<Case> cases;
    cases.push_back({"full", surface(1, 1000, 600)});
    cases.back().description.axes[ABS_MT_POSITION_X].minimum = -37;
    cases.back().description.axes[ABS_MT_TOUCH_MAJOR] = {0, 255, 0, 0, 0};
    cases.push_back({"no size axis", surface(1, 1000, 600)});
    cases.push_back({"size without resolution", surface(1, 1000, 600)});
    cases.back().description.axes[ABS_MT_TOUCH_MAJOR] = {0, 255, 0, 0, 0};
    cases.back().description.axes[ABS_MT_POSITION_X].resolution = 0;
    cases.push_back({"empty ranges", surface(1, 0, -5)});
    cases.push_back({"no position axes", surface(1, 1000, 600)});
    cases.back().description.axes.erase(ABS_MT_POSITION_X);
    cases.back().description.axes.erase(ABS_MT_POSITION_Y);

    for (const Case& c : cases) {
        EvdevFrameAssembler assembler(c.description);
        const std::vector<std::array<std::int32_t, 5>> contacts = {{0, 3, 1234, -20, 77}, {1, 4, 250, 599, 31}};
        for (const auto& [slot, id, x, y, major] : contacts) {
            assembler.feed(EV_ABS, ABS_MT_SLOT, slot);
            assembler.feed(EV_ABS, ABS_MT_TRACKING_ID, id);
            assembler.feed(EV_ABS, ABS_MT_POSITION_X, x);
            assembler.feed(EV_ABS, ABS_MT_POSITION_Y, y);
            assembler.feed(EV_ABS, ABS_MT_TOUCH_MAJOR, major);
        }
        assembler.feed(EV_ABS, ABS_MT_TOOL_TYPE, MT_TOOL_PALM);
        ASSERT_TRUE(assembler.feed(EV_SYN, SYN_REPORT, 0));
        const RawTouchFrame expected = {
            {3, true, c.description.normalisedX(1234), c.description.normalisedY(-20), c.description.majorAxisMM(77)},
            {4, true, c.description.normalisedX(250), c.description.normalisedY(599),
             EvdevDeviceDescription::palmMajorAxis},
        };
        EXPECT_EQ(assembler.frame(), expected) << c.name;
        RawTouchFrame reused = {{9, false, 1, 1, 1}};
        assembler.frame(reused);
        EXPECT_EQ(reused, expected) << c.name << ": a reused frame holds only the new contacts";
    }
}

TEST(EvdevFrameAssemblerTest, SlotsBeyondTheDeviceAreIgnored) {
    EvdevFrameAssembler assembler(surface(1, 1000, 1000));
    for (const int slot : {5, -1}) {
        assembler.feed(EV_ABS, ABS_MT_SLOT, slot);
        assembler.feed(EV_ABS, ABS_MT_TRACKING_ID, 3);
    }
    ASSERT_TRUE(assembler.feed(EV_SYN, SYN_REPORT, 0));
    EXPECT_TRUE(assembler.frame().empty());
    EXPECT_FALSE(assembler.hasContacts());
}

TEST(EvdevFrameAssemblerTest, ResyncTakesTheKernelsSlotsAndEndsDiscarding) {
    EvdevFrameAssembler assembler(surface(2, 1000, 500));
    assembler.feed(EV_SYN, SYN_DROPPED, 0);
    EXPECT_TRUE(assembler.isDropping());
    assembler.resync({{-1}, {4, 250, 500, 0, 0}}, 1);
    EXPECT_FALSE(assembler.isDropping());
    assembler.feed(EV_ABS, ABS_MT_POSITION_X, 500); // slot 1 is current after the resync
    ASSERT_TRUE(assembler.feed(EV_SYN, SYN_REPORT, 0));
    EXPECT_EQ(assembler.frame(), (RawTouchFrame{{4, true, 0.5, 0.0, 0}}));
}

TEST(EvdevFrameAssemblerTest, AKeptFrameBroughtUpToDateMatchesAFreshOne) {
    // update() rebuilds only after a slot changed: a change it misses would hand on a stale frame.
    const auto check = [](EvdevFrameAssembler& assembler, const std::vector<input_event>& events,
                          const std::string& name) {
        RawTouchFrame kept;
        std::size_t frames = 0;
        for (const input_event& event : events) {
            if (assembler.feed(event.type, event.code, event.value)) {
                assembler.update(kept);
                EXPECT_EQ(kept, assembler.frame()) << name << ", frame " << frames;
                ++frames;
            }
        }
        EXPECT_GT(frames, 0U) << name;
    };
    for (const char* name : {"two-fingers.yml", "palm-dropped.yml", "libinput-record.yml"}) {
        const EvdevRecording recording = loadRecording(name);
        EvdevFrameAssembler assembler(recording.description);
        std::vector<input_event> events;
        for (const auto& event : recording.events) {
            events.push_back(input_event{{}, event.type, event.code, event.value});
        }
        check(assembler, events, name);
    }

    // Frames of only what the slots do not keep, then a size, a tool and a lift, each on its own.
    const auto ev = [](std::uint16_t type, std::uint16_t code, std::int32_t value) {
        return input_event{{}, type, code, value};
    };
    const input_event report = ev(EV_SYN, SYN_REPORT, 0);
    EvdevDeviceDescription description = surface(1, 1000, 600);
    description.axes[ABS_MT_TOUCH_MAJOR] = {0, 255, 0, 0, 0};
    EvdevFrameAssembler assembler(description);
    check(assembler,
          {ev(EV_ABS, ABS_MT_TRACKING_ID, 7), ev(EV_ABS, ABS_MT_POSITION_X, 300), report,
           ev(EV_ABS, ABS_MT_PRESSURE, 40), ev(EV_ABS, ABS_X, 310), ev(EV_MSC, MSC_TIMESTAMP, 8000), report, report,
           ev(EV_ABS, ABS_MT_TOUCH_MAJOR, 90), report, ev(EV_ABS, ABS_MT_TOOL_TYPE, MT_TOOL_PALM), report,
           ev(EV_ABS, ABS_MT_SLOT, 1), ev(EV_ABS, ABS_MT_TRACKING_ID, 8), report, ev(EV_ABS, ABS_MT_SLOT, 0),
           ev(EV_ABS, ABS_MT_TRACKING_ID, -1), report},
          "hand stream");

    // A resync replaces the slots without a single event.
    RawTouchFrame kept;
    assembler.update(kept);
    assembler.resync({{3, 500, 300, 0, 0}}, 0);
    assembler.update(kept);
    EXPECT_EQ(kept, assembler.frame()) << "after a resync";
    EXPECT_EQ(kept.size(), 1U);
}

TEST(EvdevRecordingTest, MalformedRecordingsSayWhatIsWrong) {
    struct Case {
        const char* yaml;
        const char* mentions;
    };
    const Case cases[] = {
        {"devices: []", "no device"},
        {"version: 1", "devices"},
        {"devices:\n- evdev: {id: [24, 1, 2, 3]}", "name"},
        {"devices:\n- evdev: {name: x, id: [24, 1, 2, 3], absinfo: {53: [0, 10]}}", "absinfo of code 53"},
        {"devices:\n- evdev: {name: x, id: [24, 1, 70000, 3]}", "product"},
        {"devices:\n- evdev: {name: x, id: [24, 1, 2, 3]}\n  events:\n  - evdev:\n    - [0, 0, 3, 53]", "[sec, usec"},
        {"devices:\n- evdev: {name: x, id: [24, 1, 2, 3]}\n  events:\n  - evdev:\n    - [0, 0, 3, 53, 1.5]",
         "whole number"},
        {"devices: [", "not a readable recording"},
    };
    for (const auto& c : cases) {
        const auto read = EvdevRecording::parseFirstDevice(c.yaml);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.yaml;
        EXPECT_NE(std::get<std::string>(read).find(c.mentions), std::string::npos)
            << c.yaml << " gave: " << std::get<std::string>(read);
    }
}

} // namespace
} // namespace ferlune
