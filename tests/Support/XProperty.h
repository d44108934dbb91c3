#pragma once

// Reading windows' properties the way a window manager or compositor reads them.
// Include after gtest and Qt: Xlib's None, Bool and Status macros break their headers.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace ferlune {

// The first `most` items of a window's property in the 32-bit format (CARDINAL, WINDOW, ATOM ...; Xlib hands each
// over as an unsigned long), of type `type` or of any type with AnyPropertyType; empty when the window has no such
// property or is gone.
inline std::vector<unsigned long> propertyItems(Display* display, Window window, Atom property, Atom type,
                                                long most = 16) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        items.assign(longs, longs + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return items;
}

// The property's first item; none when the window has no such property.
inline std::optional<unsigned long> propertyItem(Display* display, Window window, Atom property, Atom type) {
    const auto items = propertyItems(display, window, property, type, 1);
    return items.empty() ? std::nullopt : std::optional<unsigned long>(items.front());
}

// Whether the window has the property, of any type and format.
inline bool hasProperty(Display* display, Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type, &format,
                                          &count, &after, &data) == Success &&
                       type != None;
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

} // namespace ferlune
