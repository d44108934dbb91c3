#pragma once

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define FERLUNE_HAVE_CALLGRIND 1
#endif

namespace ferlune::bench {

// Runs `work`, the benchmark's own bookkeeping on a thread of the program, without callgrind counting it on this
// thread. Outside callgrind it costs a few instructions.
template <typename Work> void uncounted(Work&& work) {
#ifdef FERLUNE_HAVE_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    work();
#ifdef FERLUNE_HAVE_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

// Stops callgrind counting anything this thread does from now on: the benchmark's own threads.
inline void neverCounted() {
#ifdef FERLUNE_HAVE_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

} // namespace ferlune::bench
