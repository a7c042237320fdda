#include "net/operations/AvatarDataBridge.h"

#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "io/DataChunk.h"
#include "io/Stream.h"
#include "tessil/api/upload.h"
#include "wardrobe/AvatarClothesSuitSlotTrait.h"

namespace AModules {

AvatarDataBridge::AvatarDataBridge()
    : _NativeHandle(ABase::NativeRef::Adopt(AModules_AvatarDataBridge_New(), "AvatarDataBridge.New")) {}

void AvatarDataBridge::AddBinary(std::uint32_t key, const Ref<AIO::DataChunk>& chunk) {
    const bool hasBytes = chunk && chunk->length() > 0;
    AModules_AvatarDataBridge_AddBinary(_NativeHandle.get(), key, hasBytes ? chunk->nativeHandle() : nullptr);
}

void AvatarDataBridge::AddInt(std::uint32_t key, std::uint32_t value) {
    AModules_AvatarDataBridge_AddInt(_NativeHandle.get(), key, value);
}

void AvatarDataBridge::AddString(std::uint32_t key, const std::string& text) {
    AModules_AvatarDataBridge_AddString(_NativeHandle.get(), key, text.c_str());
}

void AvatarDataBridge::AddSuitSlot(const AvatarClothesSuitSlotTrait& slot,
                                   const ADE::AvatarClothesSuitInstanceDataEntity& suit, bool withExtraFile) {
    const auto key = [](AvatarServerFieldID id) { return static_cast<std::uint32_t>(id); };
    const std::shared_ptr<ADE::ClothesItem> item = slot.GetEntityItem(suit);
    AddString(key(slot.afMainId), item ? item->id : std::string());
    AddInt(key(slot.afStampId), item ? static_cast<std::uint32_t>(item->stamp) : 0);
    AddBinary(key(slot.afAppItemDataId), item ? item->appClosetItemData() : nullptr);
    AddBinary(key(slot.afExtraDocDataId), item ? item->extraDocDataChunk() : nullptr);
    AddBinary(key(slot.afExtraFileId), item && withExtraFile ? item->extraFileData() : nullptr);
}

namespace {

Ref<AIO::Stream> ReadBody(TessilHandle stream) {
    return MakeRef<AIO::Stream>(ABase::NativeRef::Adopt(stream, "Stream.New"), AIO::ReadWriteMode::Read);
}

} // namespace

Ref<AIO::Stream> PBMessageHelper::CreateAvatar(const std::string& roleId,
                                               const std::string& createAvatarSeverCallBackUrl,
                                               const std::string& extParam, const AvatarDataBridge& bag) {
    return ReadBody(AModules_PBMessage_CreateAvatar(roleId.c_str(), createAvatarSeverCallBackUrl.c_str(),
                                                    extParam.c_str(), bag.nativeHandle()));
}

Ref<AIO::Stream> PBMessageHelper::UpdateAvatar(const std::string& roleId, const std::string& avatarId,
                                               const AvatarDataBridge& bag, const std::string& otherAvatarToken) {
    return ReadBody(AModules_PBMessage_UpdateAvatar(roleId.c_str(), avatarId.c_str(), bag.nativeHandle(),
                                                    otherAvatarToken.empty() ? nullptr : otherAvatarToken.c_str()));
}

Ref<AIO::Stream> PBMessageHelper::DeleteAvatar(const std::string& roleId, const std::string& avatarId,
                                               const std::string& deleteAvatarSeverCallBackUrl,
                                               const std::string& extParam) {
    return ReadBody(AModules_PBMessage_DeleteAvatar(roleId.c_str(), avatarId.c_str(),
                                                    deleteAvatarSeverCallBackUrl.c_str(), extParam.c_str()));
}

} // namespace AModules
