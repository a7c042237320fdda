#pragma once

#include "core/AObject.h"
#include "core/Types.h"
#include "net/NetHub.h"

#include <string>

namespace AIO {
class DataChunk;
class Stream;
} // namespace AIO

namespace ANet {

/// One download, beside the request queue. Make a new one for every attempt. Main thread only.
class WebRequest : public ABase::AObject {
public:
    using Callback = std::function<void(AModules::NetHub::NetErrorType)>;

    /// Replaces the handler that runs when a server finds the token expired.
    static void SetTokenExpiredCallback(Action handler);
    /// Completes every waiting request with Shutdown.
    static void Shutdown();

    /// Starts the transfer and holds the request until the callback has run. The callback runs once and is then
    /// dropped, so it may hold the request. Throws when the request is still waiting.
    void Send(Callback callback);

    /// Empty when no body came.
    Ref<AIO::Stream> GetResponseAsStream() const;
    Ref<AIO::DataChunk> GetResponseAsDataChunk() const;

    TessilHandle nativeHandle() const override { return _NativeHandle.get(); }

protected:
    explicit WebRequest(ABase::NativeRef nativeRequest) : _NativeHandle(std::move(nativeRequest)) {}

    void OnDestroy() override;

private:
    static void OnWebRequestCallback(TessilHandle handle, std::uint32_t outcome);
    static void OnTokenExpiredCallback();

    ABase::NativeRef _NativeHandle;
};

/// A plain GET of a full URL.
class HttpGetRequest final : public WebRequest {
public:
    explicit HttpGetRequest(const std::string& url);
};

} // namespace ANet
