#pragma once

#include <malloc.h>

/// Sets the heap up as avatar-host does, before any thread starts: one heap for all threads, blocks of 1 MB and more
/// mapped on their own, and up to 8 MB kept at the top of the heap. Call it from a static initialiser.
inline int UseTheHostsHeap() {
    return mallopt(M_ARENA_MAX, 1) + mallopt(M_MMAP_THRESHOLD, 1 << 20) + mallopt(M_TRIM_THRESHOLD, 8 << 20);
}
