#include "net/operations/NetRequireUpdateAvatar.h"

#include "content/assets/AssetManager.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/AvatarDataFieldTrait.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "io/ADataChunkAsyncSaver.h"
#include "io/Utility.h"
#include "net/operations/AvatarDataBridge.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

#include <bit>
#include <typeinfo>

namespace {

using ABase::Utility::IsNullOrEmpty;

std::uint32_t Key(AvatarServerFieldID id) {
    return static_cast<std::uint32_t>(id);
}

/// Plain document textures are rebuilt from the other fields; only the head image, a portable kind, travels.
bool IsSent(const AvatarDataDirtyMember::DirtyMemberInfo& info) {
    const AvatarDataFieldTrait& trait = *info.fieldTrait;
    return !IsNullOrEmpty(info.dataChunk) && &trait != &AvatarData::ClothesSuitFieldTrait() &&
           typeid(trait) != typeid(AvatarDataTexture2DFieldTrait);
}

} // namespace

NetRequireUpdateAvatar::NetRequireUpdateAvatar() : NetOperation(ServicePathEnum::AvatarStoreService, 20002) {}

NetRequireUpdateAvatar::~NetRequireUpdateAvatar() = default;

void NetRequireUpdateAvatar::setClothesSuitInstance(const Ref<AvatarClothesSuitInstance>& suit) {
    _ClothesSuitInstance = suit;
    _ClothesSuitEntity = suit ? suit->dataEntity() : nullptr;
}

Ref<AIO::Stream> NetRequireUpdateAvatar::BuildMessage() {
    if (!_AvatarDataBridge)
        _AvatarDataBridge = MakeRef<AModules::AvatarDataBridge>();
    _SentFields = std::make_unique<AvatarDataDirtyMember>(AvatarData::dirtyMembers());
    _SentFields->Foreach([this](const AvatarDataDirtyMember::DirtyMemberInfo& info) {
        if (IsSent(info))
            _AvatarDataBridge->AddBinary(Key(info.fieldTrait->fieldId()), info.dataChunk);
    });
    ProcessSuit();
    return AModules::PBMessageHelper::UpdateAvatar(roleId, avatarId, *_AvatarDataBridge, otherAvatarToken);
}

void NetRequireUpdateAvatar::ProcessSuit() {
    if (!_ClothesSuitEntity)
        return;
    _DirtySuitSlots.clear();
    for (const AvatarClothesSuitSlotTrait& trait : AvatarClothesSuitSlotTraits::traits()) {
        if (!trait.isEntitySlotDirty(*_ClothesSuitEntity))
            continue;
        _DirtySuitSlots.push_back({&trait, trait.GetEntityItemHelperData(*_ClothesSuitEntity).changeStamp});
        // Cloth layers leave their extra file to the cache.
        _AvatarDataBridge->AddSuitSlot(trait, *_ClothesSuitEntity, trait.category != AvatarModelCategory::SortedCloth);
    }
    _SentSkinMaskStamp = _ClothesSuitEntity->bodySkinMaskTexHelperData.changeStamp;
}

void NetRequireUpdateAvatar::OnResponsed(ErrorCode errorCode, AIO::Stream& response) {
    _AvatarDataBridge = nullptr;
    if (errorCode == ErrorCode::OK)
        CacheWhatWasSent();
    NetOperation::OnResponsed(errorCode, response);
}

void NetRequireUpdateAvatar::CacheWhatWasSent() {
    AIO::ADataChunkAsyncSaver saver;
    if (_ClothesSuitEntity) {
        for (const SentSlot& slot : _DirtySuitSlots) {
            ADE::ClothesItemHelperData& helper = slot.trait->GetEntityItemHelperData(*_ClothesSuitEntity);
            if (helper.changeStamp == slot.changeStamp)
                helper.dirty = false;
        }
        if (ADE::ClothesItemHelperData& mask = _ClothesSuitEntity->bodySkinMaskTexHelperData;
            mask.changeStamp == _SentSkinMaskStamp)
            mask.dirty = false;
    }
    try {
        if (_SentFields)
            _SentFields->CollectDirtyFilesToCache(saver, roleId, avatarId);
        if (_ClothesSuitEntity) {
            AvatarDataDirtyMember::AddDirtyFileToCache(
                saver, AvatarData::ClothesSuitFieldTrait(),
                ABase::Utility::WriteToDataChunk(*_ClothesSuitEntity, AssetManager::resourcePlatform(),
                                                 ABase::Utility::EncryptMethod::None,
                                                 std::endian::native == std::endian::little),
                roleId, avatarId);
        }
        saver.AsyncSave();
    } catch (const engine::ArgumentError& error) {
        Log::Error("The uploaded fields are not cached: {}", error.what());
    }
    // The server holds what was sent, and nothing could be recorded meanwhile.
    AvatarData::dirtyMembers().Reset();
}

void NetRequireUpdateAvatar::OnDestroy() {
    _AvatarDataBridge = nullptr;
    _SentFields.reset();
    _ClothesSuitEntity = nullptr;
    _ClothesSuitInstance = nullptr;
    NetOperation::OnDestroy();
}
