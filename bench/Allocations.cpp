/*
 * Replaces the program's global operator new with a malloc that adds to a per-thread count, and
 * operator delete with the matching free.
 */
#include "bench/Allocations.h"

#include <cstdlib>
#include <new>

namespace {
thread_local std::size_t t_allocations = 0;
}

std::size_t AllocationCount() {
    return t_allocations;
}

void* operator new(std::size_t size) {
    ++t_allocations;
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
