#include "engine/base/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace engine {
namespace {

std::atomic<bool> g_running = false;
std::atomic<bool> g_exiting = false;

/// Made as the program loads, so destroyed after whatever the pool does at exit, as the libraries' own statics are.
struct ExitWitness {
    ~ExitWitness() {
        if (watching)
            std::fprintf(stderr, "running job ended: %d, queued job ran: %d\n", runningEnded.load(), queuedRan.load());
    }

    std::atomic<bool> watching = false;
    std::atomic<bool> runningEnded = false;
    std::atomic<bool> queuedRan = false;
} g_witness;

TEST(ThreadPool, AtExitTheRunningJobEndsBeforeTheStaticsAndTheQueuedOnesNeverStart) {
    // A fresh process, with no worker of this one. Under an emulator the program cannot start itself again, and the
    // tests' environment asks for the fast style: each test runs in a process of its own, so none has a worker yet.
    if (!std::getenv("GTEST_DEATH_TEST_STYLE"))
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_witness.watching = true;
            ASSERT_TRUE(ThreadPool::SetMaxThreads(1));
            ThreadPool::Post([] {
                g_running = true;
                while (!g_exiting)
                    std::this_thread::yield();
                // Long enough that the exit would otherwise overtake it.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                g_witness.runningEnded = true;
            });
            ThreadPool::Post([] { g_witness.queuedRan = true; });
            while (!g_running)
                std::this_thread::yield();
            g_exiting = true;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "running job ended: 1, queued job ran: 0");
}

} // namespace
} // namespace engine
