#pragma once

// The X server's own pointer device ("Xvfb mouse"), driven through XTest's device requests: it plays a user's real
// mouse. Ferlune re-posts clicks through the XTEST device, so tests that played the user through that same device
// would miss what a real pointer does (a held button, a grab on another device).

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace ferlune {

class PhysicalMouse {
public:
    static constexpr const char* deviceName = "Xvfb mouse";

    explicit PhysicalMouse(Display* display) : display_(display) {
        int count = 0;
        XDeviceInfo* devices = XListInputDevices(display_, &count);
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(devices[i].name, deviceName) == 0) {
                device_ = XOpenDevice(display_, devices[i].id);
            }
        }
        if (devices != nullptr) {
            XFreeDeviceList(devices);
        }
    }
    ~PhysicalMouse() {
        if (device_ != nullptr) {
            XCloseDevice(display_, device_);
        }
    }
    PhysicalMouse(const PhysicalMouse&) = delete;
    PhysicalMouse& operator=(const PhysicalMouse&) = delete;

    explicit operator bool() const { return device_ != nullptr; }

    void moveTo(int x, int y) {
        int axes[2] = {x, y};
        XTestFakeDeviceMotionEvent(display_, device_, False, 0, axes, 2, CurrentTime);
        XSync(display_, False);
    }
    void button(unsigned int button, bool down) {
        XTestFakeDeviceButtonEvent(display_, device_, button, down ? True : False, nullptr, 0, CurrentTime);
        XSync(display_, False);
    }
    void click(int x, int y) {
        moveTo(x, y);
        button(1, true);
        button(1, false);
    }

private:
    Display* display_;
    XDevice* device_ = nullptr;
};

} // namespace ferlune
