#pragma once

#include <functional>
#include <memory>

namespace ABase {

/// Joins the steps of one operation. Starts with the creator's own hold, so a step that finishes early cannot
/// complete it; WaitAll drops that hold. The steps share it through std::shared_ptr. Main thread only.
class WaitCounter {
public:
    WaitCounter() = default;
    WaitCounter(const WaitCounter&) = delete;

    void AddWaitCount(int count = 1) { *_WaitingCount += count; }
    /// True for the last step, after it has run the stored completion, if there is one.
    bool RemoveWaitCount(int count = 1);

    /// True when every step has finished already; the caller then completes the operation itself.
    bool WaitAll() { return --*_WaitingCount == 0; }
    /// Runs `callback` once every step has finished, which may be now.
    void WaitAll(std::function<void()> callback);

private:
    std::shared_ptr<int> _WaitingCount = std::make_shared<int>(1);
    std::function<void()> _FinishedCallback;
};

} // namespace ABase
