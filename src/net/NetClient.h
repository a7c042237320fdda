#pragma once

#include "core/Types.h"
#include "net/NetHub.h"
#include "net/schema/ErrorCode.h"
#include "tessil/api/core.h"

#include <deque>
#include <map>
#include <string>

namespace AIO {
class Stream;
}
class NetMessage;

/// Sends server requests strictly one after the other, and turns each failure into a resend, the network error tip, a
/// critical error box, or the failure of that request alone. Survives a shutdown. Main thread only.
class NetClient {
public:
    /// Runs at every start-up, before anything is sent.
    static void Initialize();
    /// Null before the first start-up.
    static NetClient* instance();

    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;
    ~NetClient();

    /// Ends in a slash: service paths follow it directly.
    void setLogicURL(std::string url);
    void setSession(const std::string& session);
    /// Requests of this token type carry `value` under `key`.
    void AddTokenType(std::uint32_t tokenType, const std::string& key, const std::string& value);
    void SetToken(const std::string& deviceId, const std::string& mallId, Action tokenExpiredCallback);

    /// Fails every queued request, in order. Answers that are still on their way will be ignored.
    void Shutdown();

private:
    friend class NetMessage;
    using ErrorCode = com::corvantad::qn::ErrorCode;
    using NetErrorType = AModules::NetHub::NetErrorType;

    struct MsgItem {
        Ref<NetMessage> msg;
        int sentTimes = 0;
        /// Taken at the last send.
        AModules::NetHub::Round round = 0;
    };
    /// Shared, because any step that calls out may empty the queue.
    using Item = std::shared_ptr<MsgItem>;

    NetClient();

    void SendMessage(Ref<NetMessage> request);
    void DispatchNextMessage();
    void NativeSendMessage(Item item);
    void NativeResendMessage(const Item& item);

    static void OnWebRequestCallback(TessilHandle handle, std::uint32_t netError, std::uint32_t serverError,
                                     TessilHandle stream);
    void InvokeWebRequestCallback(TessilHandle handle, NetErrorType netError, ErrorCode serverError,
                                  TessilHandle stream);
    void HandleAnswer(const Item& item, NetErrorType netError, ErrorCode serverError, const Ref<AIO::Stream>& body);
    void Finish(const Item& item, ErrorCode serverError, const Ref<AIO::Stream>& body);
    /// Fails a request that no resend can help, and goes on with the next.
    void GiveUp(const Item& item, NetErrorType netError);

    std::deque<Item> _SendingMessages;
    /// Only ever the head of the queue, while its answer is awaited.
    std::map<TessilHandle, Item> _ResponsePendingMessages;
    AModules::NetHub::RestoreCallbacks::Listing m_restoreListing;
};
