#pragma once

#include "core/AObject.h"

#include <functional>
#include <memory>

namespace AAsyncRequest {

/// An operation that the native library runs in the background. Once started it is held by a table of waiting
/// requests and completed exactly once, on the main thread: when its work ends, or by Shutdown.
class AsyncRequestBase {
public:
    using Callback = std::function<void(AsyncRequestBase& request)>;

    AsyncRequestBase(const AsyncRequestBase&) = delete;
    virtual ~AsyncRequestBase() = default;

    /// Starts a request of class `T`, made from `arguments`. Throws OutOfMemoryError when the library refuses it.
    template <std::derived_from<AsyncRequestBase> T, class... Arguments>
    static void Start(Callback callback, Arguments&&... arguments) {
        RegisterFinishedCallback(std::make_unique<T>(std::forward<Arguments>(arguments)...), std::move(callback));
    }

    /// For the callback: whether the work failed or never finished.
    bool hasError() const;

    /// Stops the native work of every waiting request and completes them.
    static void Shutdown();

protected:
    /// Takes over the handle that starting the native work returned; `failure` names the error for a null one.
    AsyncRequestBase(TessilHandle handle, const char* failure);

    /// Runs before the callback.
    virtual void OnRequestFinished() {}

private:
    static void RegisterFinishedCallback(std::unique_ptr<AsyncRequestBase> request, Callback callback);
    static void OnNativeFinished(TessilHandle handle);
    void Complete();

    ABase::NativeRef _NativeHandle;
    Callback _Callback;
};

} // namespace AAsyncRequest
