#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace ferlune {

// Xlib's answer to a lost X server is exit(1), from whichever thread noticed it first, and Qt's handler for its own
// connection ends in the same exit. Whatever the program puts back before it ends (an exit handler) must run on the
// main thread, while the other threads wait or work on, and only once: a second thread's exit would end the process
// in the middle of it (glibc does not serialise concurrent exits), and the main thread may be the one it waits for.
// So a connection opened or adopted here ends the process the way Qt does, with exit(1), but only on the main
// thread: on another thread it says that the server went, returns (the connection's calls do nothing from then on)
// and has the main thread's event loop end the process.
namespace XServerLoss {

struct Closer {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, Closer>;

// A connection of the program's own; none when there is no X server to talk to.
DisplayPtr open(const char* displayName = nullptr);
// Makes a connection opened elsewhere (Qt's) end the process the same way, and takes the process-wide handler back
// from whoever set it since (Qt sets one that exits on any thread when its platform starts).
void adopt(Display* display);

} // namespace XServerLoss

} // namespace ferlune
