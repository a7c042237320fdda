#include "tools/server/Services.h"

#include "net/schema/ECDef.h"
#include "net/schema/ErrorCode.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <array>
#include <sstream>

namespace server {
namespace {

namespace qn = com::corvantad::qn;

constexpr int kNotFound = 404;
constexpr int kServerError = 500;
constexpr std::string_view kGetAvatarId = "20001";

/// Ends a request with a server error code.
struct ServiceError : std::exception {
    explicit ServiceError(qn::ErrorCode errorCode) : code(errorCode) {}
    qn::ErrorCode code;
};

template <class Message>
Message Parse(const std::string& bytes, qn::ErrorCode codeIfMalformed) {
    try {
        return Message::ParseFrom(wire::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    } catch (const wire::InvalidMessageError&) {
        throw ServiceError(codeIfMalformed);
    }
}

Answer Encoded(const wire::MessageBase& message) {
    const auto bytes = message.ToByteArray();
    return {.body = std::string(bytes.begin(), bytes.end())};
}

Answer File(std::optional<std::string> bytes) {
    return bytes ? Answer{.body = std::move(*bytes)} : Answer{.status = kNotFound};
}

qn::AvatarData WithoutCachedFields(const qn::AvatarData& avatar, const qn::RequireGetAvatar& request) {
    std::map<int, std::uint32_t> cached;
    for (const auto& pair : request.FieldCRCList()) {
        if (pair.Value() != 0)
            cached[pair.Key()] = pair.Value();
    }
    auto result = qn::AvatarData::CreateBuilder();
    for (const auto& pair : avatar.BPairList()) {
        const auto crc = cached.find(pair.Key());
        if (crc == cached.end() || crc->second != crc32_z(0, pair.Value().data(), pair.Value().size()))
            result.AddBPair(pair);
    }
    return result.AddRangeSPair(avatar.SPairList())
        .AddRangeIPair(avatar.IPairList())
        .AddRangeFPair(avatar.FPairList())
        .Build();
}

} // namespace

Services::Services(DataFolder data, std::string baseUrl, std::optional<std::string> token)
    : m_data(std::move(data)), m_baseUrl(std::move(baseUrl)), m_token(std::move(token)) {}

Answer Services::Handle(const Request& request) const {
    struct Route {
        std::string_view method;
        std::string_view path;
        Answer (Services::*handle)(const Request&) const;
    };
    static constexpr std::array<Route, 6> kRoutes = {{
        {"GET", "/config.json", &Services::Configuration},
        {"GET", "/loadResource", &Services::ContentFile},
        {"GET", "//loadResource", &Services::ContentFile},
        {"GET", "/res/ua-r", &Services::RawFile},
        {"POST", "/avatar/main", &Services::AvatarService},
        {"POST", "/mall/sku", &Services::GetSku},
    }};
    try {
        for (const Route& route : kRoutes) {
            if (route.method == request.method && route.path == request.path)
                return (this->*route.handle)(request);
        }
    } catch (const ServiceError& error) {
        return {.errorCode = static_cast<int>(error.code)};
    }
    return {.status = kNotFound};
}

Answer Services::Configuration(const Request& /*request*/) const {
    nlohmann::ordered_json configuration = {{"res_url", m_baseUrl}, {"server_url", m_baseUrl},
                                            {"resource", "1"},      {"resource_crc", "0"},
                                            {"version", "1.0.0"},   {"min_version", "1.0.0"}};
    if (const auto patch = m_data.Read({"config.json"})) {
        const auto parsed = nlohmann::ordered_json::parse(*patch, nullptr, false);
        // A server error rather than an exception: the client tries again once the file is mended.
        if (parsed.is_discarded())
            return {.status = kServerError, .body = "config.json in the data folder is not JSON"};
        configuration.merge_patch(parsed);
    }
    return {.body = configuration.dump()};
}

Answer Services::ContentFile(const Request& request) const {
    return File(m_data.Read({"content", request.Query("resourceTypeName"), request.Query("resourceId") + ".bytes"}));
}

Answer Services::RawFile(const Request& request) const {
    std::vector<std::string> components = {"res"};
    std::istringstream name(request.Query("name"));
    for (std::string component; std::getline(name, component, '/');)
        components.push_back(component);
    return File(m_data.Read(components));
}

Answer Services::AvatarService(const Request& request) const {
    if (m_token && request.Header("authorization") != *m_token)
        throw ServiceError(qn::ErrorCode::LoginSessionExpired);
    if (request.Header("x-message-id") == kGetAvatarId)
        return GetAvatar(request);
    throw ServiceError(qn::ErrorCode::ErrorMessageType);
}

Answer Services::GetAvatar(const Request& request) const {
    const auto query = Parse<qn::RequireGetAvatar>(request.body, qn::ErrorCode::ParseRequestFail);
    const auto stored = m_data.Read({"avatars", query.AvatarId() + ".pb"});
    if (!stored)
        throw ServiceError(qn::ErrorCode::DataItemLost);
    const auto avatar = Parse<qn::AvatarData>(*stored, qn::ErrorCode::DatabaseOperationFail);
    return Encoded(qn::ResponseGetAvatar::CreateBuilder()
                       .SetRoleId(query.RoleId())
                       .SetAvatarId(query.AvatarId())
                       .SetAvatarData(WithoutCachedFields(avatar, query))
                       .Build());
}

Answer Services::GetSku(const Request& request) const {
    const auto query = Parse<qn::PlainRequireSKU>(request.body, qn::ErrorCode::ParseRequestFail);
    const auto stored = m_data.Read({"skus", query.SkuId() + ".pb"});
    auto answer = qn::PlainResponseSKU::CreateBuilder();
    answer.SetErrorCode(static_cast<int>(stored ? qn::ErrorCode::OK : qn::ErrorCode::DataItemLost));
    if (stored)
        answer.SetSku(Parse<qn::SKU>(*stored, qn::ErrorCode::DatabaseOperationFail));
    return Encoded(answer.Build());
}

} // namespace server
