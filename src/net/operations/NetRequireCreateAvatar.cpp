#include "net/operations/NetRequireCreateAvatar.h"

#include "content/assets/AssetManager.h"
#include "document/AvatarData.h"
#include "document/AvatarDataCache.h"
#include "document/AvatarDataFieldTrait.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "io/Utility.h"
#include "net/operations/AvatarDataBridge.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

#include <bit>

namespace {

using Index = AvatarData::TextureIndex;

static_assert(std::tuple_size_v<NetRequireCreateAvatar::TextureDatas> == AvatarData::kTextureCount);

std::uint32_t Key(AvatarServerFieldID id) {
    return static_cast<std::uint32_t>(id);
}

} // namespace

NetRequireCreateAvatar::NetRequireCreateAvatar() : NetOperation(ServicePathEnum::AvatarStoreService, 20000) {}

NetRequireCreateAvatar::~NetRequireCreateAvatar() = default;

Ref<AIO::Stream> NetRequireCreateAvatar::BuildMessage() {
    AvatarHelper::GetAvatarFieldCacheDir(roleId, "tmp", true);
    if (!_AvatarDataBridge) {
        // Kept only once whole, so that a build that failed half-way is not sent half-filled by the next.
        const auto bag = MakeRef<AModules::AvatarDataBridge>();
        FillBag(*bag);
        _AvatarDataBridge = bag;
    }
    return AModules::PBMessageHelper::CreateAvatar(roleId, createAvatarSeverCallBackUrl, extParam, *_AvatarDataBridge);
}

void NetRequireCreateAvatar::FillBag(AModules::AvatarDataBridge& bag) {
    const std::pair<Ref<AIO::DataChunk>&, const AvatarDataFieldTrait&> fields[] = {
        {primaryData, AvatarData::PrimaryDataFieldTrait()},
        {headMeshData, AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::Head)},
        {eyelashMeshData, AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::Eyelash)},
        {detectedFaceShapeData, AvatarData::DetectedFaceShapeFieldTrait()},
    };
    for (const auto& [chunk, trait] : fields) {
        if (chunk)
            _DirtyFields[&trait] = chunk;
        bag.AddBinary(Key(trait.fieldId()), chunk);
        chunk = nullptr;
    }
    if (_TextureDatas) {
        for (std::size_t index = 0; index < _TextureDatas->size(); ++index) {
            Ref<AIO::DataChunk>& chunk = (*_TextureDatas)[index];
            if (!chunk)
                continue;
            const auto& trait = AvatarData::TextureFieldTraits(static_cast<Index>(index));
            _DirtyFields[&trait] = chunk;
            if (static_cast<Index>(index) == Index::HeadOriginalTex)
                bag.AddBinary(Key(trait.fieldId()), chunk);
            chunk = nullptr;
        }
    }
    ProcessSuit(bag);
}

void NetRequireCreateAvatar::ProcessSuit(AModules::AvatarDataBridge& bag) {
    if (!clothesSuitInstance)
        return;
    const ADE::AvatarClothesSuitInstanceDataEntity& stored = Require(clothesSuitInstance->dataEntity(), "The suit");
    _DirtyFields[&AvatarData::ClothesSuitFieldTrait()] =
        ABase::Utility::WriteToDataChunk(stored, AssetManager::resourcePlatform(), ABase::Utility::EncryptMethod::None,
                                         std::endian::native == std::endian::little);
    // Every slot, empty or not, so that the new avatar holds the whole suit.
    for (const AvatarClothesSuitSlotTrait& slot : AvatarClothesSuitSlotTraits::traits())
        bag.AddSuitSlot(slot, stored, true);
}

void NetRequireCreateAvatar::OnResponsed(ErrorCode errorCode, AIO::Stream& response) {
    try {
        NetOperation::OnResponsed(errorCode, response);
        // The server's id becomes a folder: one that cannot name it is as unreadable as a damaged answer.
        if (resp)
            AvatarHelper::GetAvatarFieldCacheDir(roleId, resp->AvatarId(), false);
    } catch (...) {
        resp.reset();
        Clear();
        throw;
    }
    if (resp)
        AvatarData::SaveDirtyFieldsToLocalCache(roleId, resp->AvatarId(), _DirtyFields);
    Clear();
}

void NetRequireCreateAvatar::Clear() {
    primaryData = nullptr;
    headMeshData = nullptr;
    detectedFaceShapeData = nullptr;
    eyelashMeshData = nullptr;
    clothesSuitInstance = nullptr;
    if (_TextureDatas)
        _TextureDatas->fill(nullptr);
    _TextureDatas.reset();
    _AvatarDataBridge = nullptr;
    _DirtyFields.clear();
}

void NetRequireCreateAvatar::OnDestroy() {
    Clear();
    NetOperation::OnDestroy();
}
