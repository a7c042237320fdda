// The C interface of the upload bag and of the bodies of the avatar requests.

#include "ECDef.pb.h"
#include "tessil/api/upload.h"
#include "tessil/io/Stream.h"
#include "tessil/upload/AvatarDataBridge.h"

using namespace tessil;

namespace {

// Returns the pointer it was given, so the check can sit inside a call. Only null is refused; an
// empty text passes.
const char* Required(const char* text, const char* name) {
    if (!text)
        throw std::invalid_argument(std::string(name) + " is null");
    return text;
}

/// Whether an optional text is set at all.
bool Given(const char* text) {
    // Null and "" count alike as not set, so the field is left out of the body.
    return text && *text;
}

// Serializes a finished message into a new stream and gives its handle to the caller. The buffer
// is made to the exact size that the message reports, so no bytes are left over.
template <class Message>
TessilHandle ToStream(const Message& body) {
    const size_t size = body.ByteSizeLong();
    // Checked before the buffer is allocated and before the size is narrowed to the int that
    // protobuf takes.
    if (size > Storage::kMaxSize)
        throw std::length_error("the body is too large");
    Bytes bytes(size);
    // Partial, because a key without bytes leaves out the value that the schema requires of a bytes pair.
    if (!body.SerializePartialToArray(bytes.data(), static_cast<int>(size)))
        throw std::runtime_error("the body cannot be written");
    return New<Stream>(std::move(bytes)).Detach();
}

} // namespace

TessilHandle AModules_AvatarDataBridge_New(void) {
    return Guard([] { return New<AvatarDataBridge>().Detach(); });
}

void AModules_AvatarDataBridge_AddBinary(TessilHandle bag, uint32_t key, TessilHandle chunk) {
    // A null chunk is not skipped: the key enters the bag without bytes, and replaces an earlier
    // value of that key.
    Guard([&] { Cast<AvatarDataBridge>(bag).Add(key, chunk ? Ptr<DataChunk>(&Cast<DataChunk>(chunk)) : nullptr); });
}

void AModules_AvatarDataBridge_AddInt(TessilHandle bag, uint32_t key, uint32_t value) {
    Guard([&] { Cast<AvatarDataBridge>(bag).Add(key, value); });
}

void AModules_AvatarDataBridge_AddString(TessilHandle bag, uint32_t key, const char* text) {
    // Copied into a std::string, so the caller may free its text after the call. A null text
    // throws before the bag changes.
    Guard([&] { Cast<AvatarDataBridge>(bag).Add(key, std::string(Required(text, "the text"))); });
}

TessilHandle AModules_PBMessage_CreateAvatar(const char* roleId, const char* createAvatarSeverCallBackUrl,
                                             const char* extParam, TessilHandle bag) {
    return Guard([&] {
        schema::RequireCreateAvatar body;
        body.set_roleid(Required(roleId, "the role id"));
        if (Given(createAvatarSeverCallBackUrl))
            body.set_createavatarsevercallbackurl(createAvatarSeverCallBackUrl);
        if (Given(extParam))
            body.set_extparam(extParam);
        // Writing leaves the bag as it was, so the same bag can fill another body.
        // mutable_avatardata marks the sub-message as present even if the bag has no entries.
        Cast<AvatarDataBridge>(bag).WriteTo(*body.mutable_avatardata());
        return ToStream(body);
    });
}

// Both ids are required, while a null or empty token is left out. A chunk that cannot be read
// makes WriteTo throw, so no stream is made from a half-filled body.
TessilHandle AModules_PBMessage_UpdateAvatar(const char* roleId, const char* avatarId, TessilHandle bag,
                                             const char* otherAvatarToken) {
    return Guard([&] {
        schema::RequireUpdateAvatar body;
        body.set_roleid(Required(roleId, "the role id"));
        body.set_avatarid(Required(avatarId, "the avatar id"));
        Cast<AvatarDataBridge>(bag).WriteTo(*body.mutable_avatardata());
        if (Given(otherAvatarToken))
            body.set_otheravatartoken(otherAvatarToken);
        return ToStream(body);
    });
}

// Takes no bag, since the request names the avatar by its ids alone and carries no server fields.
TessilHandle AModules_PBMessage_DeleteAvatar(const char* roleId, const char* avatarId,
                                             const char* deleteAvatarSeverCallBackUrl, const char* extParam) {
    return Guard([&] {
        schema::RequireDeleteAvatar body;
        body.set_roleid(Required(roleId, "the role id"));
        body.set_avatarid(Required(avatarId, "the avatar id"));
        if (Given(deleteAvatarSeverCallBackUrl))
            body.set_deleteavatarsevercallbackurl(deleteAvatarSeverCallBackUrl);
        if (Given(extParam))
            body.set_extparam(extParam);
        return ToStream(body);
    });
}
