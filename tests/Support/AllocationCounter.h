#pragma once

#include <cstddef>

namespace ferlune {

// Allocations made through the global operator new of this program so far. Linking AllocationCounter.cpp into a
// program replaces its operator new, so it belongs only in a program of its own (a benchmark or an allocation
// test). The replacement lives in its own source so that the compiler does not see malloc and new paired across
// inlined calls.
std::size_t allocationCount();
// Leaves the calling thread's allocations out of the count from now on: a benchmark's own threads.
void leaveThreadUncounted();

} // namespace ferlune
