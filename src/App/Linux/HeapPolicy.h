#pragma once

namespace ferlune {

// Large blocks (pictures: the clip wheel's frames, screenshots, card faces) are taken from and given back to the
// system whole. glibc otherwise raises its threshold for that after the first large block is freed, and keeps later
// ones in the heap of the thread that drew them, where the memory stays the program's after the picture is gone.
// Call once, first thing, before other threads start.
void returnLargeBlocksToTheSystem();

} // namespace ferlune
