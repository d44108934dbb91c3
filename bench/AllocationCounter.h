#pragma once

#include <cstddef>

namespace ferlune::bench {

// Allocations made through the global operator new of this program so far. The replacement lives in its own
// source so that the compiler does not see malloc and new paired across inlined calls.
std::size_t allocationCount();

} // namespace ferlune::bench
