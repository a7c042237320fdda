#include "tests/io/LargestAllocation.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

namespace test::LargestAllocation {

void Reset() {}
std::size_t Get() {
    return 0;
}

} // namespace test::LargestAllocation

#else

namespace {
thread_local std::size_t t_largest = 0;
}

namespace test::LargestAllocation {

void Reset() {
    t_largest = 0;
}
std::size_t Get() {
    return t_largest;
}

} // namespace test::LargestAllocation

// The other forms of new, arrays and the non-throwing ones, come here through this one.
void* operator new(std::size_t size) {
    t_largest = std::max(t_largest, size);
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

#endif
