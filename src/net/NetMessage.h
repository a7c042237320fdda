#pragma once

#include "core/AObject.h"
#include "core/Types.h"
#include "net/schema/ErrorCode.h"

#include <string>

namespace AIO {
class Stream;
}
namespace wire {
class MessageBase;
}

/// One request to a server. Make it with MakeRef, fill it, send it, and read its answer in the callback. Main thread
/// only.
class NetMessage : public ABase::AObject {
public:
    using ErrorCode = com::corvantad::qn::ErrorCode;
    /// `success`: the server answered with code OK and the answer was taken in.
    using Callback = std::function<void(bool success)>;

    enum class MessageType { EncryptPB, PlainBinary };

    /// The base URL of requests that have none of their own.
    static void setLogicURL(std::string url);

    /// Queues the request. The callback runs at most once and is then dropped, so it may hold the request. It never
    /// runs for a request that waits behind a network error tip or a critical error, until a shutdown fails it.
    void Send(Callback callback);
    const Callback& responsedCallback() const { return _ResponseCallback; }

    /// Makes the native message on first use, which fixes the URL.
    TessilHandle nativeHandle() const override;

    virtual MessageType messageType() const { return MessageType::EncryptPB; }
    virtual int MsgId() const { return 0; }
    /// Follows the base URL directly.
    virtual std::string ServicePath() const { return {}; }
    /// A base URL to use in place of the logic server's.
    virtual std::string hostURL() const { return {}; }
    virtual int MsgVer() const { return 0; }
    virtual int EncodeType() const { return 0; }
    virtual int tokenType() const { return 0; }
    /// Whether the native library writes the body. Informative.
    virtual bool selfBuildMessage() const { return false; }
    /// In seconds. Informative: the transport has one time-out for all requests.
    virtual float timeout() const { return 0; }

protected:
    static Ref<AIO::Stream> WriteToStream(const wire::MessageBase& message);

    /// The body. Runs when the request reaches the head of the queue, and not again for a resend. A throw fails this
    /// request.
    virtual Ref<AIO::Stream> BuildMessage() { return {}; }
    /// Takes in the answer, whatever its code, when a body came. Throws when it cannot be read.
    virtual void OnResponsed(ErrorCode /*errorCode*/, AIO::Stream& /*response*/) {}
    /// Returns whether the failure has been handled.
    virtual bool OnFailed() { return false; }

    void OnDestroy() override;

private:
    friend class NetClient;

    /// Returns false for an answer that cannot be read and whose failure nothing has handled.
    bool ProcessResponsed(ErrorCode errorCode, AIO::Stream& response);
    /// Returns whether the callback or OnFailed has handled the failure.
    bool ProcessFailed();

    mutable ABase::NativeRef _NativeHandle;
    Callback _ResponseCallback;
};
