#include "tests/support/Allocations.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// GCC names the sanitizers by macros, clang by features.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UNDER_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define UNDER_SANITIZER
#endif
#endif

#ifdef UNDER_SANITIZER

namespace test::Allocations {

std::size_t Count() {
    return 0;
}
std::size_t Largest() {
    return 0;
}
void ResetLargest() {}

} // namespace test::Allocations

#else

namespace {
thread_local std::size_t t_count = 0;
thread_local std::size_t t_largest = 0;
} // namespace

namespace test::Allocations {

std::size_t Count() {
    return t_count;
}
std::size_t Largest() {
    return t_largest;
}
void ResetLargest() {
    t_largest = 0;
}

} // namespace test::Allocations

// The other forms of new, arrays and the non-throwing ones, come here through this one.
void* operator new(std::size_t size) {
    ++t_count;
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
