#include "net/operations/NetRequireGetAvatar.h"

#include "document/AvatarServerFieldHelper.h"
#include "io/Crc32.h"
#include "io/DataChunk.h"

namespace qn = com::corvantad::qn;

NetRequireGetAvatar::NetRequireGetAvatar(std::shared_ptr<const CachedFields> cachedFields)
    : NetOperation(ServicePathEnum::AvatarStoreService, 20001), _AvatarDataCache(std::move(cachedFields)) {}

Ref<AIO::Stream> NetRequireGetAvatar::BuildMessage() {
    auto body = qn::RequireGetAvatar::CreateBuilder();
    body.SetRoleId(roleId).SetAvatarId(avatarId);
    if (!avatarToken.empty())
        body.SetAvatarToken(avatarToken);
    for (const auto& field : AvatarServerFieldHelper::allFieldInfo()) {
        if (!field)
            continue;
        body.AddFieldCRC(qn::KeyValueInteger::CreateBuilder()
                             .SetKey(static_cast<int>(field->fieldId))
                             .SetValue(CachedCrc(field->storeKeyName))
                             .Build());
    }
    return WriteToStream(body.Build());
}

std::uint32_t NetRequireGetAvatar::CachedCrc(const std::string& storeKey) const {
    const Ref<AIO::DataChunk> chunk = Require(_AvatarDataCache, "The field cache").TryGetValue(storeKey);
    return chunk ? GameKit::Crc32::CalCrc32(*chunk) : 0;
}
