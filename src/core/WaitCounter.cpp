#include "core/WaitCounter.h"

#include <memory>
#include <utility>

namespace ABase {

bool WaitCounter::RemoveWaitCount(int count) {
    *_WaitingCount -= count;
    if (*_WaitingCount != 0)
        return false;
    // The completion may drop the last share of this counter.
    const std::shared_ptr<int> waiting = _WaitingCount;
    if (const auto callback = std::exchange(_FinishedCallback, nullptr))
        callback();
    return *waiting == 0;
}

void WaitCounter::WaitAll(std::function<void()> callback) {
    if (!WaitAll())
        _FinishedCallback = std::move(callback);
    else if (callback)
        callback();
}

} // namespace ABase
