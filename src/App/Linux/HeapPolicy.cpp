#include "HeapPolicy.h"

#include <malloc.h>

namespace ferlune {

void returnLargeBlocksToTheSystem() {
    // glibc's own starting threshold, fixed so that it no longer moves. A failure leaves glibc's default.
    constexpr int largeBlock = 128 * 1024;
    static_cast<void>(::mallopt(M_MMAP_THRESHOLD, largeBlock));
}

} // namespace ferlune
