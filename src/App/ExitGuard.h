#pragma once

#include <functional>

namespace ferlune {

// When the X server goes away, Qt ends the process with exit(1) from inside its event loop: nothing after the loop
// runs, so lowered applications would stay quiet, a microphone opened by push-to-talk would stay open and unsaved
// settings would be lost. The guard runs a put-back from an exit handler instead, once, on the thread that called
// exit, while every object of the program is still alive (exit does not unwind the stack).
namespace ExitGuard {

// Installs the exit handler (once per process) and sets what it runs. The put-back must do nothing that needs the
// X server, and may run twice when an exit comes in the middle of a normal quit that does the same.
void arm(std::function<void()> putBack);
// After a normal quit has put everything back: the handler does nothing.
void disarm();
// Runs the armed put-back now, once; a caller that comes while another thread runs it waits until it is done.
void runNow();
// Xlib ends the process with exit(1) from whichever thread noticed a lost connection, and a second thread's exit
// would end the process in the middle of the put-back. After the application object exists (Qt installs its own
// handler first): every lost Xlib connection runs the put-back, or waits for it, before Xlib may end the process;
// the application's own connection (`qtDisplay`, an Xlib Display or none) then ends it at once.
void watchXServer(void* qtDisplay);

} // namespace ExitGuard

} // namespace ferlune
