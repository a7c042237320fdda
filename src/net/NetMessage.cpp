#include "net/NetMessage.h"

#include "io/Stream.h"
#include "net/NetClient.h"
#include "net/schema/Message.h"
#include "tessil/api/net.h"

namespace {

constexpr int kInitialBodyCapacity = 10240;

struct LogicServer {
    std::string url;
};

} // namespace

void NetMessage::setLogicURL(std::string url) {
    Global<LogicServer>().url = std::move(url);
}

void NetMessage::Send(Callback callback) {
    NetClient& client = Require(NetClient::instance(), "The request client");
    _ResponseCallback = std::move(callback);
    client.SendMessage(Ref<NetMessage>(this));
}

TessilHandle NetMessage::nativeHandle() const {
    if (_NativeHandle)
        return _NativeHandle.get();

    const std::string ownBase = hostURL();
    const std::string url = (ownBase.empty() ? Global<LogicServer>().url : ownBase) + ServicePath();
    TessilHandle handle = nullptr;
    if (messageType() == MessageType::EncryptPB)
        handle = AModules_NetMessage_New(MsgId(), MsgVer(), EncodeType(), tokenType(), url.c_str());
    else if (messageType() == MessageType::PlainBinary)
        handle = AModules_NetMessage_New_PlainBinary(url.c_str());
    _NativeHandle = ABase::NativeRef::Adopt(handle, "NetMessage.New");
    return handle;
}

Ref<AIO::Stream> NetMessage::WriteToStream(const wire::MessageBase& message) {
    auto stream = MakeRef<AIO::Stream>(kInitialBodyCapacity);
    message.WriteTo(*stream);
    return stream;
}

bool NetMessage::ProcessResponsed(ErrorCode errorCode, AIO::Stream& response) {
    bool readable = true;
    try {
        OnResponsed(errorCode, response);
    } catch (...) {
        const engine::ErrorReport error = engine::Describe();
        Log::Error("{} answered with a message that cannot be read: {} stack:{}", ServicePath(), error.message,
                   error.stack);
        readable = false;
    }
    // Damaged on its way, like an answer that the transport refuses: this request fails, and nothing else. Outside the
    // handler, so that the callback does not run with the reader's error as the current one.
    if (!readable)
        return ProcessFailed();
    if (const Callback callback = std::exchange(_ResponseCallback, {}))
        callback(errorCode == ErrorCode::OK);
    return true;
}

bool NetMessage::ProcessFailed() {
    const Callback callback = std::exchange(_ResponseCallback, {});
    const bool handled = OnFailed();
    if (callback)
        callback(false);
    return handled || callback;
}

void NetMessage::OnDestroy() {
    _NativeHandle.Reset();
    _ResponseCallback = {};
    AObject::OnDestroy();
}
