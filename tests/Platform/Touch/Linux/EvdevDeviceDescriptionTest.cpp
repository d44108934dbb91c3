#include "Platform/Touch/Linux/EvdevDeviceDescription.h"
#include "Platform/Touch/TouchInput.h"

#include <gtest/gtest.h>

#include <linux/input.h>

namespace ferlune {
namespace {

// A clickpad of 100 x 60 mm on I2C, as udev and the kernel describe it.
EvdevDeviceDescription touchpad() {
    EvdevDeviceDescription d;
    d.name = "Ferlune Test Touchpad";
    d.phys = "i2c-FTP0001:00";
    d.bus = BUS_I2C;
    d.vendor = 0x06cb;
    d.product = 0xcd7e;
    d.axes[ABS_MT_SLOT] = {0, 4, 0, 0, 0};
    d.axes[ABS_MT_POSITION_X] = {100, 4100, 0, 0, 40};
    d.axes[ABS_MT_POSITION_Y] = {0, 2400, 0, 0, 40};
    d.axes[ABS_MT_TOUCH_MAJOR] = {0, 2000, 0, 0, 0};
    d.keys = {BTN_TOOL_FINGER, BTN_TOUCH};
    d.properties = {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD};
    d.udevTouchpad = true;
    return d;
}

TEST(EvdevDeviceDescriptionTest, SurfaceAndConversion) {
    const auto d = touchpad();
    EXPECT_DOUBLE_EQ(d.widthMM(), 100);
    EXPECT_DOUBLE_EQ(d.heightMM(), 60);
    EXPECT_DOUBLE_EQ(d.normalisedX(100), 0);
    EXPECT_DOUBLE_EQ(d.normalisedX(1100), 0.25);
    EXPECT_DOUBLE_EQ(d.normalisedY(2400), 0) << "evdev y grows downward";
    EXPECT_DOUBLE_EQ(d.normalisedY(600), 0.75);
    EXPECT_DOUBLE_EQ(d.majorAxisMM(400), 10);
    EXPECT_EQ(d.slotCount(), 5);

    auto noMajor = touchpad();
    noMajor.axes.erase(ABS_MT_TOUCH_MAJOR);
    EXPECT_DOUBLE_EQ(noMajor.majorAxisMM(400), 0);
}

TEST(EvdevDeviceDescriptionTest, ExternalBusesAreUsbAndBluetooth) {
    const std::pair<std::uint16_t, bool> cases[] = {{BUS_I8042, true},     {BUS_I2C, true},  {BUS_SPI, true},
                                                    {BUS_RMI, true},       {BUS_HOST, true}, {BUS_USB, false},
                                                    {BUS_BLUETOOTH, false}};
    for (const auto& [bus, builtIn] : cases) {
        auto d = touchpad();
        d.bus = bus;
        EXPECT_EQ(d.isBuiltIn(), builtIn) << "bus " << bus;
    }
}

TEST(EvdevDeviceDescriptionTest, DevicesThatCannotServeAsTrackpads) {
    struct Case {
        const char* what;
        void (*change)(EvdevDeviceDescription&);
        const char* reason; // nullptr: usable
    };
    const Case cases[] = {
        {"a touchpad", [](EvdevDeviceDescription&) {}, nullptr},
        {"udev says not a touchpad", [](EvdevDeviceDescription& d) { d.udevTouchpad = false; }, "not a touchpad"},
        {"no slots", [](EvdevDeviceDescription& d) { d.axes.erase(ABS_MT_SLOT); }, "multitouch"},
        {"unknown to udev, looks like one", [](EvdevDeviceDescription& d) { d.udevTouchpad.reset(); }, nullptr},
        {"unknown to udev, a mouse with a touch surface",
         [](EvdevDeviceDescription& d) {
             d.udevTouchpad.reset();
             d.relativeAxes = {REL_X, REL_Y};
         },
         "not a touchpad"},
        {"unknown to udev, no key codes recorded: judged by its axes",
         [](EvdevDeviceDescription& d) {
             d.udevTouchpad.reset();
             d.keys.clear();
         },
         nullptr},
        {"unknown to udev, keys without a finger tool",
         [](EvdevDeviceDescription& d) {
             d.udevTouchpad.reset();
             d.keys = {BTN_LEFT};
         },
         "not a touchpad"},
        {"unknown to udev, a touchscreen",
         [](EvdevDeviceDescription& d) {
             d.udevTouchpad.reset();
             d.properties = {INPUT_PROP_DIRECT};
         },
         "not a touchpad"},
        {"unreadable node, judged by udev",
         [](EvdevDeviceDescription& d) {
             d.capabilitiesKnown = false;
             d.axes.clear();
         },
         nullptr},
        // The copy that stands in for a grabbed trackpad looks exactly like it, to udev as well, but for its phys.
        {"our own copy of a trackpad", [](EvdevDeviceDescription& d) { d.phys = "ferlune-copy/i2c-FTP0001:00"; },
         "own copy"},
        {"our own copy of a trackpad without a phys of its own",
         [](EvdevDeviceDescription& d) {
             d.phys = "ferlune-copy/";
             d.capabilitiesKnown = false;
         },
         "own copy"},
        {"a phys that merely mentions a copy", [](EvdevDeviceDescription& d) { d.phys = "usb-ferlune-copy/"; },
         nullptr},
    };
    for (const auto& c : cases) {
        auto d = touchpad();
        c.change(d);
        const auto reason = d.unusable();
        if (c.reason == nullptr) {
            EXPECT_FALSE(reason.has_value()) << c.what << ": " << reason.value_or("");
        } else {
            ASSERT_TRUE(reason.has_value()) << c.what;
            EXPECT_NE(reason->find(c.reason), std::string::npos) << c.what << ": " << *reason;
        }
    }
}

TEST(EvdevDeviceDescriptionTest, SizeUnreadableWithoutResolution) {
    auto d = touchpad();
    d.axes[ABS_MT_POSITION_Y].resolution = 0;
    EXPECT_DOUBLE_EQ(d.heightMM(), 0);
    const auto rejection = TouchInput::rejection(d.candidate("/dev/input/event3"), true);
    ASSERT_TRUE(rejection.has_value());
    EXPECT_NE(rejection->find("cannot be read"), std::string::npos);

    auto unopened = touchpad();
    unopened.capabilitiesKnown = false;
    unopened.udevWidthMM = 101;
    unopened.udevHeightMM = 59;
    EXPECT_DOUBLE_EQ(unopened.widthMM(), 101);
    EXPECT_DOUBLE_EQ(unopened.heightMM(), 59);
}

TEST(EvdevDeviceDescriptionTest, IdsAreStableAndTellDevicesApart) {
    const auto a = touchpad();
    EXPECT_EQ(a.deviceID(), touchpad().deviceID());
    EXPECT_NE(a.deviceID(), 0u);
    auto otherPort = touchpad();
    otherPort.phys = "usb-0000:00:14.0-2/input0";
    EXPECT_NE(otherPort.deviceID(), a.deviceID());
    auto otherAxes = touchpad();
    otherAxes.axes[ABS_MT_POSITION_X].maximum = 5000;
    EXPECT_EQ(otherAxes.deviceID(), a.deviceID()) << "the id does not depend on what the node reports";

    const auto candidate = a.candidate("/dev/input/event3");
    EXPECT_EQ(candidate.device, (TouchDevice{"/dev/input/event3", 100, 60, a.deviceID(), true}));
    EXPECT_FALSE(candidate.unusable.has_value());
}

} // namespace
} // namespace ferlune
