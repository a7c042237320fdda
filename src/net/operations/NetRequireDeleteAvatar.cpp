#include "net/operations/NetRequireDeleteAvatar.h"

#include "net/operations/AvatarDataBridge.h"

NetRequireDeleteAvatar::NetRequireDeleteAvatar() : NetOperation(ServicePathEnum::AvatarStoreService, 20003) {}

Ref<AIO::Stream> NetRequireDeleteAvatar::BuildMessage() {
    return AModules::PBMessageHelper::DeleteAvatar(roleId, avatarId, deleteAvatarSeverCallBackUrl, extParam);
}
