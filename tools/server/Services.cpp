/*
 * Answers requests apart from their transport: a table picks a handler by method and path, and the
 * avatar route picks again by a message id header. Handlers parse the body, read or change files
 * through DataFolder and encode a reply message. Failures of the protocol travel as ServiceError
 * and become an error code under status 200, while unknown routes and missing plain files give
 * 404. Creating, updating and deleting avatars hold one mutex throughout; reading takes none and
 * relies on files being replaced whole.
 */
#include "tools/server/Services.h"

#include "net/schema/ECDef.h"
#include "net/schema/ErrorCode.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <array>
#include <random>
#include <sstream>

namespace server {
namespace {

namespace qn = com::corvantad::qn;

constexpr int kNotFound = 404;
constexpr int kServerError = 500;

/// Ends a request with a server error code.
struct ServiceError : std::exception {
    explicit ServiceError(qn::ErrorCode errorCode) : code(errorCode) {}
    qn::ErrorCode code;
};

// The view borrows the string's memory, so the string must outlive it.
wire::ByteView ViewOf(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

template <class Message>
Message Parse(const std::string& bytes, qn::ErrorCode codeIfMalformed) {
    // The caller's code tells whose bytes were bad: ParseRequestFail for a request body,
    // DatabaseOperationFail for a stored file.
    try {
        return Message::ParseFrom(ViewOf(bytes));
    } catch (const wire::InvalidMessageError&) {
        throw ServiceError(codeIfMalformed);
    }
}

template <class Pair>
bool AreWhole(const wire::List<Pair>& pairs) {
    for (const Pair& pair : pairs) {
        if (!pair.IsInitialized())
            return false;
    }
    return true;
}

/// Whether a carried record has all that a whole message needs, but for the values of its bytes pairs.
bool IsWholeRecord(const qn::AvatarData& avatar) {
    if (!AreWhole(avatar.SPairList()) || !AreWhole(avatar.IPairList()) || !AreWhole(avatar.FPairList()))
        return false;
    // A bytes pair needs only its key here, because Updated takes a missing value as an order to
    // delete the field.
    return std::ranges::all_of(avatar.BPairList(), [](const qn::KeyValueBytes& pair) { return pair.HasKey(); });
}

bool IsWhole(const qn::RequireUpdateAvatar& update) {
    return update.HasRoleId() && update.HasAvatarId() && update.HasAvatarData() && IsWholeRecord(update.AvatarData());
}

bool IsWhole(const qn::RequireCreateAvatar& create) {
    return create.HasRoleId() && create.HasAvatarData() && IsWholeRecord(create.AvatarData());
}

/// An upload is read as a partial message, because a bytes pair without a value stands for a field without bytes.
template <class Upload>
Upload ParseUpload(const std::string& bytes) {
    try {
        // An incomplete upload falls through to the same error as one that cannot be parsed.
        if (auto upload = Upload::ParsePartialFrom(ViewOf(bytes)); IsWhole(upload))
            return upload;
    } catch (const wire::InvalidMessageError&) {
    }
    throw ServiceError(qn::ErrorCode::ParseRequestFail);
}

Answer Encoded(const wire::MessageBase& message) {
    const auto bytes = message.ToByteArray();
    return {.body = std::string(bytes.begin(), bytes.end())};
}

Answer File(std::optional<std::string> bytes) {
    // An empty file is still a 200 with an empty body; only none becomes 404.
    return bytes ? Answer{.body = std::move(*bytes)} : Answer{.status = kNotFound};
}

constexpr std::string_view kAvatarFileEnd = ".pb";

std::vector<std::string> AvatarFile(const std::string& avatarId) {
    return {"avatars", avatarId + std::string(kAvatarFileEnd)};
}

/// The first in name order of the avatars held, or "" for none.
std::string FirstAvatarId(const DataFolder& data) {
    std::vector<std::string> ids;
    for (const std::string& name : data.List({"avatars"})) {
        // The size check leaves out a file named just ".pb", whose id would be empty.
        if (name.size() > kAvatarFileEnd.size() && name.ends_with(kAvatarFileEnd))
            ids.push_back(name.substr(0, name.size() - kAvatarFileEnd.size()));
    }
    // The list is sorted by file name, which can differ from the order of ids: "a-1.pb" comes
    // before "a.pb", yet "a" comes before "a-1".
    return ids.empty() ? "" : std::ranges::min(ids);
}

/// Throws the codes of an avatar that is not held and of a damaged record.
qn::AvatarData StoredAvatar(const DataFolder& data, const std::string& avatarId) {
    const auto stored = data.Read(AvatarFile(avatarId));
    if (!stored)
        throw ServiceError(qn::ErrorCode::DataItemLost);
    return Parse<qn::AvatarData>(*stored, qn::ErrorCode::DatabaseOperationFail);
}

/// The stored pairs, each replaced by the carried one of its key in its place, and the carried ones of new keys after
/// them.
template <class Pair>
std::vector<Pair> Replaced(const wire::List<Pair>& stored, const wire::List<Pair>& carried) {
    std::vector<Pair> pairs = stored.ToVector();
    for (const Pair& pair : carried) {
        // The search includes pairs appended by this loop, so of two carried pairs with one new
        // key the later wins. Stored keys 1, 2 with carried 2, 3 give 1, 2, 3, where 2 has the
        // carried value.
        const auto same = std::ranges::find_if(pairs, [&](const Pair& kept) { return kept.Key() == pair.Key(); });
        if (same != pairs.end())
            *same = pair;
        else
            pairs.push_back(pair);
    }
    return pairs;
}

qn::AvatarData Updated(const qn::AvatarData& stored, const qn::AvatarData& carried) {
    auto bytes = Replaced(stored.BPairList(), carried.BPairList());
    // Must follow the merge: a carried pair without a value first takes the place of the stored
    // one, and then both are gone. Erased any earlier, it would leave the stored value standing.
    std::erase_if(bytes, [](const qn::KeyValueBytes& pair) { return !pair.HasValue(); });
    return qn::AvatarData::CreateBuilder()
        .AddRangeBPair(bytes)
        .AddRangeSPair(Replaced(stored.SPairList(), carried.SPairList()))
        .AddRangeIPair(Replaced(stored.IPairList(), carried.IPairList()))
        .AddRangeFPair(Replaced(stored.FPairList(), carried.FPairList()))
        .Build();
}

/// An id that names no avatar held, and very likely none that ever was: a client may still cache the fields of a
/// deleted avatar under its id.
std::string NewAvatarId(const DataFolder& data) {
    std::random_device entropy;
    while (true) {
        // The first draw is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. The number 0x1f gives "avatar-000000000000001f".
        const std::uint64_t number = (std::uint64_t{entropy()} << 32) | entropy();
        std::string id = fmt::format("avatar-{:016x}", number);
        // The id stays free only while the caller holds m_writing until its file is written.
        if (!data.Read(AvatarFile(id)))
            return id;
    }
}

qn::AvatarData WithoutCachedFields(const qn::AvatarData& avatar, const qn::RequireGetAvatar& request) {
    std::map<int, std::uint32_t> cached;
    for (const auto& pair : request.FieldCRCList()) {
        // A reported 0 counts as not cached. The CRC-32 of no bytes is 0 as well, so an empty
        // field is always sent.
        if (pair.Value() != 0)
            cached[pair.Key()] = pair.Value();
    }
    auto result = qn::AvatarData::CreateBuilder();
    for (const auto& pair : avatar.BPairList()) {
        const auto crc = cached.find(pair.Key());
        // A field is left out only when the client's checksum equals that of the stored bytes; the
        // other kinds of pair are sent in full.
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

// Only ServiceError is turned into an answer here. Other exceptions, such as the one DataFolder
// throws when a file cannot be written, go on to the caller.
Answer Services::Handle(const Request& request) const {
    struct Route {
        std::string_view method;
        std::string_view path;
        Answer (Services::*handle)(const Request&) const;
    };
    // The resource path is listed twice because the base URL ends with "/", so a client that
    // appends "/loadResource" to it asks for "//loadResource".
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
    // Read anew for each request, so an edit to the file takes effect without a restart.
    if (const auto patch = m_data.Read({"config.json"})) {
        const auto parsed = nlohmann::ordered_json::parse(*patch, nullptr, false);
        // A server error rather than an exception: the client tries again once the file is mended.
        if (parsed.is_discarded())
            return {.status = kServerError, .body = "config.json in the data folder is not JSON"};
        // A JSON merge patch: {"resource": "2"} changes that key alone, and a null value removes
        // its key.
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
    // "a/b.png" becomes res, a, b.png. An empty name leaves just the folder res, which is no file
    // and so gives 404.
    for (std::string component; std::getline(name, component, '/');)
        components.push_back(component);
    return File(m_data.Read(components));
}

Answer Services::AvatarService(const Request& request) const {
    // Comes before the dispatch, so it covers all four operations. Without a configured token the
    // header is not looked at.
    if (m_token && request.Header("authorization") != *m_token)
        throw ServiceError(qn::ErrorCode::LoginSessionExpired);
    struct Operation {
        std::string_view messageId;
        Answer (Services::*handle)(const Request&) const;
    };
    static constexpr std::array<Operation, 4> kOperations = {{
        {"20000", &Services::CreateAvatar},
        {"20001", &Services::GetAvatar},
        {"20002", &Services::UpdateAvatar},
        {"20003", &Services::DeleteAvatar},
    }};
    // An absent header reads as "", matches no entry and ends in the error below.
    for (const Operation& operation : kOperations) {
        if (request.Header("x-message-id") == operation.messageId)
            return (this->*operation.handle)(request);
    }
    throw ServiceError(qn::ErrorCode::ErrorMessageType);
}

Answer Services::GetAvatar(const Request& request) const {
    const auto query = Parse<qn::RequireGetAvatar>(request.body, qn::ErrorCode::ParseRequestFail);
    const auto avatar = StoredAvatar(m_data, query.AvatarId());
    return Encoded(qn::ResponseGetAvatar::CreateBuilder()
                       .SetRoleId(query.RoleId())
                       .SetAvatarId(query.AvatarId())
                       .SetAvatarData(WithoutCachedFields(avatar, query))
                       .Build());
}

Answer Services::CreateAvatar(const Request& request) const {
    const auto create = ParseUpload<qn::RequireCreateAvatar>(request.body);
    // Held from the choice of the id to the write, so that two creations cannot settle on the same
    // id. The upload is parsed before, outside the lock.
    const std::scoped_lock lock(m_writing);
    const std::string avatarId = NewAvatarId(m_data);
    // Merging into an empty record applies the update rules to a new avatar too: pairs without a
    // value are dropped and repeated keys become one.
    const auto avatar = Updated(qn::AvatarData{}, create.AvatarData());
    // Write does not make folders, so the first avatar needs this one made beforehand.
    if (!m_data.MakeFolder({"avatars"}) || !m_data.Write(AvatarFile(avatarId), Encoded(avatar).body))
        throw ServiceError(qn::ErrorCode::DatabaseOperationFail);
    return Encoded(qn::ResponseCreateAvatar::CreateBuilder()
                       .SetRoleId(create.RoleId())
                       .SetAvatarId(avatarId)
                       .SetAvatarData(avatar)
                       .Build());
}

Answer Services::UpdateAvatar(const Request& request) const {
    const auto update = ParseUpload<qn::RequireUpdateAvatar>(request.body);
    const std::scoped_lock lock(m_writing);
    // The stored record is read under the lock; otherwise two updates could start from the same
    // record and the later write would undo the earlier. A missing or damaged record throws before
    // anything is written.
    const auto avatar = Updated(StoredAvatar(m_data, update.AvatarId()), update.AvatarData());
    if (!m_data.Write(AvatarFile(update.AvatarId()), Encoded(avatar).body))
        throw ServiceError(qn::ErrorCode::DatabaseOperationFail);
    return Encoded(
        qn::ResponseUpdateAvatar::CreateBuilder().SetRoleId(update.RoleId()).SetAvatarId(update.AvatarId()).Build());
}

Answer Services::DeleteAvatar(const Request& request) const {
    const auto query = Parse<qn::RequireDeleteAvatar>(request.body, qn::ErrorCode::ParseRequestFail);
    const std::scoped_lock lock(m_writing);
    if (!m_data.Remove(AvatarFile(query.AvatarId())))
        throw ServiceError(qn::ErrorCode::DataItemLost);
    // Chosen after the removal and under the same lock, so it cannot be the avatar just deleted.
    // It is "" when none is left.
    const std::string next = FirstAvatarId(m_data);
    return Encoded(qn::ResponseDeleteAvatar::CreateBuilder()
                       .SetRoleId(query.RoleId())
                       .SetAvatarId(next)
                       .SetNewAvatarId(next)
                       .Build());
}

Answer Services::GetSku(const Request& request) const {
    const auto query = Parse<qn::PlainRequireSKU>(request.body, qn::ErrorCode::ParseRequestFail);
    const auto stored = m_data.Read({"skus", query.SkuId() + ".pb"});
    auto answer = qn::PlainResponseSKU::CreateBuilder();
    // A missing item is reported inside the message, with the item left unset, rather than through
    // ServiceError. A damaged file still throws.
    answer.SetErrorCode(static_cast<int>(stored ? qn::ErrorCode::OK : qn::ErrorCode::DataItemLost));
    if (stored)
        answer.SetSku(Parse<qn::SKU>(*stored, qn::ErrorCode::DatabaseOperationFail));
    return Encoded(answer.Build());
}

} // namespace server
