/*
 * Tracks background requests from their start to their completion. A request enters the waiting
 * table with its callback, and the native finish call finds it there by its handle, takes it out
 * and completes it. Shutdown empties the same table and completes the requests itself. Removal
 * from the table always comes before completion, which keeps a request from being completed twice.
 */
#include "core/AsyncRequestBase.h"

#include "core/NativeCallback.h"
#include "core/Types.h"
#include "tessil/api/request.h"

#include <algorithm>

namespace AAsyncRequest {

namespace {

/// In the order of their starts.
struct WaitingRequests : std::vector<std::unique_ptr<AsyncRequestBase>> {};

} // namespace

AsyncRequestBase::AsyncRequestBase(TessilHandle handle, const char* failure)
    : _NativeHandle(ABase::NativeRef::Adopt(handle, failure)) {}

bool AsyncRequestBase::hasError() const {
    return AsyncRequest_AsyncRequestBase_HasError(_NativeHandle.get());
}

void AsyncRequestBase::RegisterFinishedCallback(std::unique_ptr<AsyncRequestBase> request, Callback callback) {
    // Every time, because a native shutdown forgets it.
    AsyncRequest_AsyncRequestBase_SetDefaultFinishCallback(OnNativeFinished);
    request->_Callback = std::move(callback);
    Global<WaitingRequests>().push_back(std::move(request));
}

// The hook runs first, so the callback sees whatever a subclass has prepared in OnRequestFinished.
void AsyncRequestBase::Complete() {
    OnRequestFinished();
    if (_Callback)
        _Callback(*this);
}

void AsyncRequestBase::OnNativeFinished(TessilHandle handle) {
    auto& waiting = Global<WaitingRequests>();
    const auto entry =
        std::ranges::find_if(waiting, [handle](const auto& request) { return request->_NativeHandle.get() == handle; });
    // A handle that is not in the table is ignored, for instance one whose request Shutdown has
    // already taken.
    if (entry == waiting.end())
        return;
    // Moved out and erased before completion, because the callback may start another request, and
    // that push can move the table's elements. The local owner keeps the request and its native
    // handle alive until the callback has returned.
    const std::unique_ptr<AsyncRequestBase> request = std::move(*entry);
    waiting.erase(entry);
    GuardNativeCallback("AsyncRequest.OnRequestFinished", [&] { request->Complete(); });
}

void AsyncRequestBase::Shutdown() {
    const auto takeAbandoned = [] {
        // The table is swapped for an empty one before the native calls, so a finish reported
        // meanwhile finds no entry.
        WaitingRequests requests = std::exchange(Global<WaitingRequests>(), {});
        for (const auto& request : requests)
            AsyncRequest_AsyncRequestBase_Abandon(request->_NativeHandle.get());
        return requests;
    };
    // All work stops first: a finish hook reads what that work writes.
    const WaitingRequests requests = takeAbandoned();
    // With three requests waiting, all three have been abandoned before the first one completes.
    Log::Guard("AsyncRequest.Shutdown", [&] {
        for (const auto& request : requests)
            request->Complete();
    });
    // Whatever the callbacks have started.
    takeAbandoned();
}

} // namespace AAsyncRequest
