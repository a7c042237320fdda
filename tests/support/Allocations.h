#pragma once

#include <cstddef>

/// What this thread has asked of operator new, tessil's requests included. Under a sanitizer, which brings its own
/// allocator, nothing is measured and both figures stay 0.
namespace test::Allocations {

/// How many requests this thread has made.
std::size_t Count();

/// The largest single request since the last ResetLargest.
std::size_t Largest();
void ResetLargest();

} // namespace test::Allocations
