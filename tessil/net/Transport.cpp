// The C interface of the transport: messages with their envelope, and plain downloads.

#include "tessil/api/net.h"
#include "tessil/core/Environment.h"
#include "tessil/io/ChunkHandle.h"
#include "tessil/io/DataChunk.h"
#include "tessil/net/HttpClient.h"

#include <optional>

namespace tessil {

namespace {

constexpr long kUnauthorized = 401;
constexpr std::uint32_t kLoginSessionExpired = 8;

struct Envelope {
    std::uint32_t messageId;
    std::uint32_t messageVersion;
    std::uint32_t encodeType;
    std::uint32_t tokenType;
};

struct NetMessage final : Object {
    NetMessage(std::string address, std::optional<Envelope> head) : url(std::move(address)), envelope(head) {}

    std::string url;
    std::optional<Envelope> envelope;
    /// Kept for resends.
    std::shared_ptr<const Bytes> body;
};

struct HttpGetRequest final : Object {
    explicit HttpGetRequest(std::string address) : url(std::move(address)) {}

    std::string url;
    /// Null when no body came.
    std::shared_ptr<Storage> response;
};

struct Settings {
    std::chrono::duration<double> timeout{15};
    std::string session;
    HttpHeaders loginInfo;
    std::map<std::uint32_t, HttpHeaders::value_type> tokens;
    TessilResponseCallback onResponse = nullptr;
    void (*onTokenExpired)() = nullptr;
};

class Transport final : public Service {
public:
    Settings settings;

    void Start(HttpRequest request, HttpClient::Completion completion) {
        request.timeout = settings.timeout;
        if (isRunning())
            m_client.Start(std::move(request), std::move(completion));
        else
            m_client.Refuse(NetError::Shutdown, std::move(completion));
    }

    void Refuse(HttpClient::Completion completion) { m_client.Refuse(NetError::Unknown, std::move(completion)); }

private:
    void Update() override { m_client.DeliverAnswers(); }
    bool WaitIdle() override { return m_client.WaitForAnswers(); }
    void Shutdown(bool /*clearEverything*/) override { m_client.AbortAll(); }
    void PostShutdown() override {
        m_client.DropAll();
        settings = {};
    }

    HttpClient m_client;
};

Transport g_transport;

std::string Text(const char* text) {
    return text ? text : "";
}

HttpHeaders HeadersOf(const NetMessage& message) {
    const Settings& settings = g_transport.settings;
    HttpHeaders headers = settings.loginInfo;
    if (const auto& envelope = message.envelope) {
        headers.emplace_back("X-Message-Id", std::to_string(envelope->messageId));
        headers.emplace_back("X-Message-Version", std::to_string(envelope->messageVersion));
        headers.emplace_back("X-Encode-Type", std::to_string(envelope->encodeType));
        headers.emplace_back("X-Session", settings.session);
        if (const auto token = settings.tokens.find(envelope->tokenType); token != settings.tokens.end())
            headers.push_back(token->second);
    }
    return headers;
}

/// Null when no body came, and when there is no memory to keep it, which becomes the outcome.
template <class Make>
auto KeepBody(HttpResponse& response, Make make) -> decltype(make(Bytes())) {
    if (response.body.empty())
        return {};
    auto kept = Guard([&] { return make(std::move(response.body)); });
    if (!kept)
        response.outcome = NetError::OutOfMemory;
    return kept;
}

void Answer(NetMessage& message, HttpResponse response) {
    const Settings& settings = g_transport.settings;
    const bool tokenRefused = response.status == kUnauthorized || response.errorCode == kLoginSessionExpired;
    if (message.envelope && tokenRefused && settings.onTokenExpired)
        Guard(settings.onTokenExpired);
    Ptr<Stream> body = KeepBody(response, [](Bytes bytes) { return New<Stream>(std::move(bytes)); });
    if (settings.onResponse)
        settings.onResponse(&message, static_cast<std::uint32_t>(response.outcome), response.errorCode, body.Detach());
}

void Post(const Ptr<NetMessage>& message) {
    auto completion = [message](HttpResponse response) { Answer(*message, std::move(response)); };
    if (message->body)
        g_transport.Start({.url = message->url, .headers = HeadersOf(*message), .body = message->body}, completion);
    else
        g_transport.Refuse(completion);
}

} // namespace

} // namespace tessil

using namespace tessil;

void ANet_SetTimeout(float seconds) {
    if (seconds > 0)
        g_transport.settings.timeout = std::chrono::duration<double>(seconds);
}

TessilHandle AModules_NetMessage_New(uint32_t messageId, uint32_t messageVersion, uint32_t encodeType,
                                     uint32_t tokenType, const char* url) {
    return Guard([&] {
        return New<NetMessage>(Text(url), Envelope{messageId, messageVersion, encodeType, tokenType}).Detach();
    });
}

TessilHandle AModules_NetMessage_New_PlainBinary(const char* url) {
    return Guard([&] { return New<NetMessage>(Text(url), std::nullopt).Detach(); });
}

bool AModules_NetMessage_Send(TessilHandle message, TessilHandle bodyStream) {
    return Guard([&] {
        NetMessage& sent = Cast<NetMessage>(message);
        Stream reader(Cast<Stream>(bodyStream).storage());
        Bytes body(reader.size());
        if (reader.Read(body) != body.size())
            return false;
        sent.body = std::make_shared<const Bytes>(std::move(body));
        Post(&sent);
        return true;
    });
}

bool AModules_NetMessage_Resend(TessilHandle message) {
    return Guard([&] {
        Post(&Cast<NetMessage>(message));
        return true;
    });
}

void AModules_NetMessage_SetResponseCallback(TessilResponseCallback callback) {
    g_transport.settings.onResponse = callback;
}

void AModules_NetMessage_SetSessionString(const char* session) {
    Guard([&] { g_transport.settings.session = Text(session); });
}

void AModules_NetMessage_LoginInfo(const char* key0, const char* value0, const char* key1, const char* value1) {
    Guard([&] { g_transport.settings.loginInfo = {{Text(key0), Text(value0)}, {Text(key1), Text(value1)}}; });
}

void AModules_NetMessage_AddTokenType(uint32_t tokenType, const char* key, const char* value) {
    Guard([&] { g_transport.settings.tokens[tokenType] = {Text(key), Text(value)}; });
}

TessilHandle ANet_HttpGetRequest_New(const char* url) {
    return Guard([&] { return New<HttpGetRequest>(Text(url)).Detach(); });
}

void ANet_WebRequest_Send(TessilHandle request, TessilWebRequestCallback completion) {
    Guard([&] {
        const Ptr<HttpGetRequest> sent = &Cast<HttpGetRequest>(request);
        g_transport.Start({.url = sent->url}, [sent, completion](HttpResponse response) {
            sent->response = KeepBody(response, [](Bytes bytes) { return Storage::FromBytes(std::move(bytes)); });
            if (completion)
                completion(sent.get(), static_cast<std::uint32_t>(response.outcome));
        });
    });
}

TessilHandle ANet_WebRequest_GetResponseAsStream(TessilHandle request) {
    return Guard([&] {
        const auto& response = Cast<HttpGetRequest>(request).response;
        return response ? New<Stream>(response).Detach() : nullptr;
    });
}

TessilChunk ANet_WebRequest_GetResponseAsDataChunk(TessilHandle request) {
    return Guard([&] {
        const auto& response = Cast<HttpGetRequest>(request).response;
        return response ? ToCaller(New<DataChunk>(response)) : TessilChunk{};
    });
}

void ANet_WebRequest_SetTokenExpiredCallback(void (*notice)()) {
    g_transport.settings.onTokenExpired = notice;
}
