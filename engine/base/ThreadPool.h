#pragma once

#include <functional>

namespace engine {

bool IsMainThread();
/// Runs `call` now on the main thread; from any other, with the tasks of the next frame.
void RunOnMainThread(std::function<void()> call);

/// The worker threads. Most code reaches them through ToWorker in Task.h.
namespace ThreadPool {

/// Keeps at least `count` threads. False, changing nothing, when that is negative or above the maximum.
bool SetMinThreads(int count);
/// Grows to at most `count` threads. False, changing nothing, when that is below 1 or below the minimum.
bool SetMaxThreads(int count);

/// Runs `job` on a worker. An error that leaves it is logged.
void Post(std::function<void()> job);
/// Blocks until no job is queued or running. True when one was.
bool WaitIdle();

} // namespace ThreadPool

namespace detail {
void BecomeMainThread();
}

} // namespace engine
