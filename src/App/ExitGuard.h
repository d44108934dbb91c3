#pragma once

#include <functional>

namespace ferlune {

// When the X server goes away, Qt ends the process with exit(1) from inside its event loop: nothing after the loop
// runs, so lowered applications would stay quiet, a microphone opened by push-to-talk would stay open and unsaved
// settings would be lost. The guard runs a put-back from an exit handler instead, on the thread that called exit
// (Qt's main thread), while every object of the program is still alive (exit does not unwind the stack), and then
// ends the process at once: the static destructors that exit would run next race the threads still working.
namespace ExitGuard {

// How long the put-back may take before the process ends anyway. Each request to the sound server has a deadline of
// its own; this one covers queues that a hung server keeps busy.
inline constexpr double putBackDeadline = 10.0;

// Installs the exit handler (once per process) and sets what it runs. The put-back must do nothing that needs the
// X server, and may run twice when an exit comes in the middle of a normal quit that does the same. `deadline` in
// seconds.
void arm(std::function<void()> putBack, double deadline = putBackDeadline);
// After a normal quit has put everything back: an exit runs nothing and ends the process as it would.
void disarm();
// After the application object exists (Qt's platform sets a handler of its own that exits from whichever thread
// finds the server gone): every Xlib connection of the program, Qt's own (`qtDisplay`, an Xlib Display or none)
// included, ends the process on the main thread only, so that the put-back runs there, once.
void watchXServer(void* qtDisplay);

} // namespace ExitGuard

} // namespace ferlune
