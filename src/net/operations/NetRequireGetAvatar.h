#pragma once

#include "core/ObjectReferenceContainers.h"
#include "net/operations/NetOperation.h"
#include "net/schema/ECDef.h"

namespace AIO {
class DataChunk;
}

/// Asks for an avatar's record, without the byte fields that are already cached.
class NetRequireGetAvatar final : public NetOperation<com::corvantad::qn::ResponseGetAvatar> {
public:
    /// The avatar's cached fields by store key.
    using CachedFields = ABase::ObjectReferenceDictionary<AIO::DataChunk>;

    /// `cachedFields` is read only when the request reaches the head of the queue; by then it may have been emptied.
    explicit NetRequireGetAvatar(std::shared_ptr<const CachedFields> cachedFields);

    std::string roleId;
    std::string avatarId;
    /// Grants access to another user's avatar.
    std::string avatarToken;

private:
    Ref<AIO::Stream> BuildMessage() override;
    std::uint32_t CachedCrc(const std::string& storeKey) const;

    std::shared_ptr<const CachedFields> _AvatarDataCache;
};
