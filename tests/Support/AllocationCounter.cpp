#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t allocations = 0;
thread_local bool threadLeftOut = false;
} // namespace

std::size_t ferlune::allocationCount() {
    return allocations;
}

void ferlune::leaveThreadUncounted() {
    threadLeftOut = true;
}

void* operator new(std::size_t size) {
    if (!threadLeftOut) {
        ++allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
