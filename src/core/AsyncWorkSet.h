#pragma once

#include "core/AsyncResultBox.h"

#include <functional>
#include <memory>

/// Runs work on a worker thread and its completion on the main thread. Items outlive the set, so they must own what
/// they use; what they captured is released on the main thread.
class AsyncWorkSet {
public:
    /// Without `needThreadWork` both run before this returns. An error that leaves `work` is recorded in `resultBox`
    /// (or logged, when there is none), and the completion still runs.
    void StartThreadWork(ResultBoxPtr resultBox, std::function<void()> work, std::function<void()> completion,
                         bool needThreadWork = true);

    /// Only records the fact: items that have started run to their end.
    void StopAll() { _Stopped = true; }
    bool stopped() const { return _Stopped; }
    /// Items whose completion has not run yet.
    int workCount() const { return *_WorkCount; }

private:
    bool _Stopped = false;
    std::shared_ptr<int> _WorkCount = std::make_shared<int>(0);
};
