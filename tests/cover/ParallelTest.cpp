/*
 * Checks that a parallel loop runs each index once, also when some calls throw, and that an empty
 * loop calls nothing.
 */
#include "tessil/core/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(RunInParallel, RunsEachOnceAndThrowsTheFirstErrorOnlyOnceAllHaveRun) {
    std::vector<std::atomic<int>> runs(5000);
    tessil::RunInParallel(runs.size(), [&](size_t i) { ++runs[i]; });
    for (size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i], 1) << i;

    std::atomic<int> ran = 0;
    EXPECT_THROW(tessil::RunInParallel(300,
                                       [&](size_t i) {
                                           ++ran;
                                           // Holds for 3, 10 and so on up to 297, so 43 of the 300
                                           // calls throw; one exception reaches the caller, after
                                           // the rest have run.
                                           if (i % 7 == 3)
                                               throw std::runtime_error("failed");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(ran, 300);

    tessil::RunInParallel(0, [](size_t) { FAIL() << "nothing to run"; });
}

} // namespace
