/*
 * Counts the calls of operator new on each thread, and the largest size asked for, by replacing
 * the global operators. The forms of new go through two helpers that note the size and then take
 * the memory from the C library, and the forms of delete give it back with free. In a build with
 * the address or thread sanitizer the operators are not replaced and the readings stay zero.
 */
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

// With a constant zero an upper limit on allocations still holds, but a test cannot expect the
// count to rise.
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

// Read and written inside malloc, so they must never allocate themselves: the executable's own thread storage is laid
// out when the thread starts.
[[gnu::tls_model("initial-exec")]] thread_local std::size_t t_count = 0;
// In bytes as the caller asked, before any rounding up for alignment.
[[gnu::tls_model("initial-exec")]] thread_local std::size_t t_largest = 0;

// Called before the memory is taken, so a request that fails is counted too. Nothing is subtracted
// on delete.
void Note(std::size_t size) {
    ++t_count;
    t_largest = std::max(t_largest, size);
}

} // namespace

namespace test::Allocations {

// Only the calling thread's total, which is never reset: measure a stretch of code by the
// difference of two readings on the same thread.
std::size_t Count() {
    return t_count;
}
std::size_t Largest() {
    return t_largest;
}
// Leaves the count as it is.
void ResetLargest() {
    t_largest = 0;
}

} // namespace test::Allocations

namespace {

void* Take(std::size_t size) {
    Note(size);
    // malloc(0) may return null, which the throwing forms would take for a failure, so an empty
    // request asks for one byte.
    return std::malloc(size ? size : 1);
}
void* TakeAligned(std::size_t size, std::align_val_t alignment) {
    Note(size);
    const auto align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc may demand: 100
    // bytes at 64 become 128, and none become 64.
    return std::aligned_alloc(align, (std::max<std::size_t>(size, 1) + align - 1) / align * align);
}

} // namespace

// Every form of new, so that none reaches the standard library's without being counted.
void* operator new(std::size_t size) {
    if (void* memory = Take(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Goes through the single form, which does the noting, so an array counts once.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Calls the helper and not the throwing form, so that a failure comes back as null.
    return Take(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Take(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = TakeAligned(size, alignment))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return TakeAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return TakeAligned(size, alignment);
}

// free takes memory from malloc and aligned_alloc alike, so the forms of delete can ignore size
// and alignment.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
// The nothrow forms of delete are called by the language when a constructor throws after a nothrow
// new.
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}

#endif
