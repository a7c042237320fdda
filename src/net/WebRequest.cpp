#include "net/WebRequest.h"

#include "io/DataChunk.h"
#include "io/Stream.h"
#include "tessil/api/net.h"
#include "ui/TipCriticalErrorWindow.h"

#include <algorithm>

namespace ANet {

namespace {

using AModules::NetHub::NetErrorType;

struct Waiting {
    Ref<WebRequest> request;
    WebRequest::Callback callback;
};

struct State {
    /// In the order of sending.
    std::vector<Waiting> waiting;
    Action tokenExpiredCallback;
};

std::vector<Waiting>::iterator Find(std::vector<Waiting>& waiting, TessilHandle handle) {
    return std::ranges::find(waiting, handle, [](const Waiting& entry) { return entry.request->nativeHandle(); });
}

void Complete(TessilHandle handle, NetErrorType outcome) {
    std::vector<Waiting>& waiting = Global<State>().waiting;
    const auto found = Find(waiting, handle);
    if (found == waiting.end())
        return;
    const Waiting entry = std::move(*found);
    waiting.erase(found);
    try {
        if (entry.callback)
            entry.callback(outcome);
    } catch (...) {
        Log::Exception("WebRequest.OnWebRequestCallback");
        TipCriticalErrorWindow::ShowCurrentError("NetGeneralError",
                                                 TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
    }
}

} // namespace

void WebRequest::SetTokenExpiredCallback(Action handler) {
    Global<State>().tokenExpiredCallback = std::move(handler);
    ANet_WebRequest_SetTokenExpiredCallback(&OnTokenExpiredCallback);
}

void WebRequest::Shutdown() {
    // A callback may complete the others, by shutting down again.
    for (const Waiting& entry : std::vector(Global<State>().waiting))
        Complete(entry.request->nativeHandle(), NetErrorType::Shutdown);
}

void WebRequest::Send(Callback callback) {
    std::vector<Waiting>& waiting = Global<State>().waiting;
    if (!_NativeHandle)
        throw engine::NullReferenceError("The web request has been destroyed.");
    if (Find(waiting, nativeHandle()) != waiting.end())
        throw engine::DuplicateKeyError("The web request is already waiting for its answer.");
    waiting.push_back({Ref<WebRequest>(this), std::move(callback)});
    ANet_WebRequest_Send(nativeHandle(), &OnWebRequestCallback);
}

Ref<AIO::Stream> WebRequest::GetResponseAsStream() const {
    auto stream = ABase::NativeRef::Adopt(ANet_WebRequest_GetResponseAsStream(nativeHandle()));
    return stream ? MakeRef<AIO::Stream>(std::move(stream), AIO::ReadWriteMode::Read) : nullptr;
}

Ref<AIO::DataChunk> WebRequest::GetResponseAsDataChunk() const {
    const TessilChunk chunk = ANet_WebRequest_GetResponseAsDataChunk(nativeHandle());
    return chunk.length > 0 ? MakeRef<AIO::DataChunk>(chunk) : nullptr;
}

void WebRequest::OnDestroy() {
    _NativeHandle.Reset();
    AObject::OnDestroy();
}

void WebRequest::OnWebRequestCallback(TessilHandle handle, std::uint32_t outcome) {
    Log::Guard("WebRequest.OnWebRequestCallback", [&] { Complete(handle, static_cast<NetErrorType>(outcome)); });
}

void WebRequest::OnTokenExpiredCallback() {
    if (const Action handler = Global<State>().tokenExpiredCallback)
        Log::Guard("WebRequest.OnTokenExpiredCallback", handler);
}

HttpGetRequest::HttpGetRequest(const std::string& url)
    : WebRequest(ABase::NativeRef::Adopt(ANet_HttpGetRequest_New(url.c_str()), "HttpGetRequest.New")) {}

} // namespace ANet
