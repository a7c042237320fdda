#include "net/NetClient.h"

#include "core/ModuleShutdown.h"
#include "io/Stream.h"
#include "net/NetMessage.h"
#include "net/WebRequest.h"
#include "tessil/api/net.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

#include <algorithm>
#include <array>

namespace {

namespace NetHub = AModules::NetHub;
using com::corvantad::qn::ErrorCode;
using TipCriticalErrorWindow::ActionType;

constexpr int kMaxSends = 3;
constexpr const char* kNoSession = "-1:";

/// A server error code that ends its request and stops the queue.
struct FatalCode {
    ErrorCode code;
    const char* key;
    ActionType action;
};

constexpr std::array<FatalCode, 4> kFatalCodes = {{
    {ErrorCode::Unknown, "MemoryError", ActionType::QuitApp},
    {ErrorCode::ServerAbnormal, "ServerAbnormal", ActionType::Relogin_QuitApp},
    {ErrorCode::MemoryError, "MemoryError", ActionType::QuitApp},
    {ErrorCode::LoginSessionExpired, "SessionExpired", ActionType::Relogin_QuitApp},
}};

/// Whether the head stays where it is, holding the rest back: until the tip is confirmed, or until the shutdown under
/// way fails it.
bool IsWorthWaitingFor(NetHub::NetErrorType netError) {
    using enum NetHub::NetErrorType;
    return netError == NetNotReachable || netError == ServerDown || netError == NetTransferError ||
           netError == Timeout || netError == Shutdown;
}

void ShowBox(const char* key, ActionType action) {
    TipCriticalErrorWindow::ShowMe({}, BootStringTable::Get(key), action);
}

std::unique_ptr<NetClient>& TheClient() {
    return Global<std::unique_ptr<NetClient>>();
}

} // namespace

void NetClient::Initialize() {
    NetHub::setIsErrorTipShown(false);
    if (TheClient()) {
        // A request queued during the last teardown may not have had its answer yet, and would block the head.
        TheClient()->Shutdown();
    } else {
        TheClient().reset(new NetClient);
    }
}

NetClient* NetClient::instance() {
    return TheClient().get();
}

NetClient::NetClient() : m_restoreListing(NetHub::OnNetTryRestoreCallbacks().Add([this] { DispatchNextMessage(); })) {
    AModules_NetMessage_SetResponseCallback(&OnWebRequestCallback);
    setSession(kNoSession);
}

NetClient::~NetClient() {
    NetHub::OnNetTryRestoreCallbacks().Remove(m_restoreListing);
    // A callback may hold its own request.
    for (const Item& item : _SendingMessages)
        item->msg->_ResponseCallback = {};
}

void NetClient::setLogicURL(std::string url) {
    NetMessage::setLogicURL(std::move(url));
}

void NetClient::setSession(const std::string& session) {
    AModules_NetMessage_SetSessionString(session.c_str());
}

void NetClient::AddTokenType(std::uint32_t tokenType, const std::string& key, const std::string& value) {
    AModules_NetMessage_AddTokenType(tokenType, key.c_str(), value.c_str());
}

void NetClient::SetToken(const std::string& deviceId, const std::string& mallId, Action tokenExpiredCallback) {
    AModules_NetMessage_LoginInfo("device-id", deviceId.c_str(), "merchantNo", mallId.c_str());
    ANet::WebRequest::SetTokenExpiredCallback(std::move(tokenExpiredCallback));
}

void NetClient::Shutdown() {
    // Forgotten before the callbacks run: one of them may send a request, whose answer must still find it.
    _ResponsePendingMessages.clear();
    for (const Item& item : std::exchange(_SendingMessages, {}))
        Log::Guard("NetClient.Shutdown", [&] { item->msg->ProcessFailed(); });
}

void NetClient::SendMessage(Ref<NetMessage> request) {
    _SendingMessages.push_back(std::make_shared<MsgItem>(MsgItem{.msg = std::move(request)}));
    if (_SendingMessages.size() == 1 && !NetHub::isErrorTipShown())
        NativeSendMessage(_SendingMessages.front());
}

void NetClient::DispatchNextMessage() {
    if (_SendingMessages.empty() || !_ResponsePendingMessages.empty())
        return;
    const Item head = _SendingMessages.front();
    if (head->sentTimes == 0) {
        NativeSendMessage(head);
    } else {
        head->sentTimes = 1;
        NativeResendMessage(head);
    }
}

void NetClient::NativeSendMessage(Item item) {
    bool sent = false;
    try {
        const Ref<AIO::Stream> body = item->msg->BuildMessage();
        const TessilHandle handle = item->msg->nativeHandle();
        _ResponsePendingMessages[handle] = item;
        item->round = NetHub::CurrentRound();
        sent = AModules_NetMessage_Send(handle, body->natvieHandle());
        if (!sent)
            ShowBox("MemoryError", ActionType::Relogin_QuitApp);
    } catch (...) {
        TipCriticalErrorWindow::ShowCurrentError("MemoryError", ActionType::Relogin_QuitApp);
    }
    if (sent) {
        item->sentTimes = 1;
        return;
    }
    // What could not be built or handed over now will not be later either: this request ends, and only it.
    std::erase_if(_ResponsePendingMessages, [&](const auto& pending) { return pending.second == item; });
    std::erase(_SendingMessages, item);
    Log::Guard("NetClient.NativeSendMessage", [&] { item->msg->ProcessFailed(); });
    DispatchNextMessage();
}

void NetClient::NativeResendMessage(const Item& item) {
    ++item->sentTimes;
    item->round = NetHub::CurrentRound();
    _ResponsePendingMessages[item->msg->nativeHandle()] = item;
    AModules_NetMessage_Resend(item->msg->nativeHandle());
}

void NetClient::OnWebRequestCallback(TessilHandle handle, std::uint32_t netError, std::uint32_t serverError,
                                     TessilHandle stream) {
    const auto body = ABase::NativeRef::Adopt(stream);
    Log::Guard("NetClient.OnWebRequestCallback", [&] {
        if (NetClient* client = instance()) {
            client->InvokeWebRequestCallback(handle, static_cast<NetErrorType>(netError),
                                             static_cast<ErrorCode>(serverError), body.get());
        }
    });
}

void NetClient::InvokeWebRequestCallback(TessilHandle handle, NetErrorType netError, ErrorCode serverError,
                                         TessilHandle stream) {
    const auto pending = _ResponsePendingMessages.extract(handle);
    if (!pending || std::ranges::count(_SendingMessages, pending.mapped()) == 0)
        return;
    const Item& item = pending.mapped();
    try {
        Ref<AIO::Stream> body;
        if (stream)
            body = MakeRef<AIO::Stream>(ABase::NativeRef::Share(stream), AIO::ReadWriteMode::Read);
        HandleAnswer(item, netError, serverError, body);
    } catch (...) {
        // Most likely a callback: this request has had its turn, and the ones behind it have nothing to do with it.
        const engine::ErrorReport error = engine::Describe();
        Log::Error("Handling the answer to {} failed. Message:{} StackTrace:{}", item->msg->ServicePath(),
                   error.message, error.stack);
        std::erase(_SendingMessages, item);
        ShowBox("NetGeneralError", ActionType::Relogin_QuitApp);
        DispatchNextMessage();
    }
}

void NetClient::HandleAnswer(const Item& item, NetErrorType netError, ErrorCode serverError,
                             const Ref<AIO::Stream>& body) {
    const auto fatal = std::ranges::find(kFatalCodes, serverError, &FatalCode::code);
    if (fatal != kFatalCodes.end() && !ModuleShutdown::isShutdowning()) {
        // The box ends the login with a new one or a quit, so nothing behind this request is sent; it fails once
        // instead of waiting for the login to end, and a request made later finds the queue empty and goes.
        std::erase(_SendingMessages, item);
        const std::deque<Item> behind = std::exchange(_SendingMessages, {});
        item->msg->ProcessFailed();
        ShowBox(fatal->key, fatal->action);
        for (const Item& queued : behind)
            Log::Guard("NetClient.FailQueued", [&] { queued->msg->ProcessFailed(); });
    } else if (ModuleShutdown::isShutdowning()) {
        std::erase(_SendingMessages, item);
        item->msg->ProcessFailed();
    } else if (netError == NetErrorType::Ok) {
        Finish(item, serverError, body);
    } else if (netError == NetErrorType::Timeout && item->sentTimes < kMaxSends) {
        NativeResendMessage(item);
    } else if (IsWorthWaitingFor(netError)) {
        // It stays at the head, and goes again once the tip is confirmed.
        if (netError != NetErrorType::Shutdown && NetHub::MissedItsRestart(item->round))
            DispatchNextMessage();
        else
            NetHub::ShowNetErrorTip(netError);
    } else {
        GiveUp(item, netError);
    }
}

void NetClient::GiveUp(const Item& item, NetErrorType netError) {
    std::erase(_SendingMessages, item);
    const bool handled = item->msg->ProcessFailed();
    if (netError != NetErrorType::Rejected)
        NetHub::ShowNetErrorTip(netError);
    else if (!handled)
        ShowBox("NetGeneralError", ActionType::Relogin_QuitApp);
    DispatchNextMessage();
}

void NetClient::Finish(const Item& item, ErrorCode serverError, const Ref<AIO::Stream>& body) {
    std::erase(_SendingMessages, item);
    if (body) {
        if (!item->msg->ProcessResponsed(serverError, *body))
            ShowBox("NetGeneralError", ActionType::Relogin_QuitApp);
    } else {
        // Told rather than refused in the transport, since a message of defaults is empty too. Only this request
        // fails: the ones behind it have nothing to do with its answer.
        Log::Warning("{} answered with an empty body, server code {}", item->msg->ServicePath(),
                     static_cast<int>(serverError));
        if (!item->msg->ProcessFailed())
            ShowBox("NetGeneralError", ActionType::QuitApp);
    }
    DispatchNextMessage();
}
