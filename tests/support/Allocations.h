#pragma once

#include <cstddef>

/// What this thread has asked of the heap: every form of operator new, aligned and non-throwing ones included, and,
/// with the GNU C library, malloc, calloc, realloc and the aligned C forms, tessil's requests and those of the
/// libraries it calls included. Under a sanitizer, which brings its own allocator, nothing is measured and both figures
/// stay 0.
namespace test::Allocations {

/// How many requests this thread has made.
std::size_t Count();

/// The largest single request since the last ResetLargest.
std::size_t Largest();
void ResetLargest();

} // namespace test::Allocations
