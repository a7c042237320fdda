#pragma once

#include <cstddef>

/// The largest single request that this thread has made of operator new since the last Reset, tessil's included.
/// Under a sanitizer, which brings its own allocator, nothing is measured.
namespace test::LargestAllocation {

void Reset();
std::size_t Get();

} // namespace test::LargestAllocation
