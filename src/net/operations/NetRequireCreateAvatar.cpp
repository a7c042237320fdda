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

/// The request's chunks that each fill one field, with their fields.
std::array<std::pair<Ref<AIO::DataChunk>&, const AvatarDataFieldTrait&>, 4> Uploads(NetRequireCreateAvatar& request) {
    return {{
        {request.primaryData, AvatarData::PrimaryDataFieldTrait()},
        {request.headMeshData, AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::Head)},
        {request.eyelashMeshData, AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::Eyelash)},
        {request.detectedFaceShapeData, AvatarData::DetectedFaceShapeFieldTrait()},
    }};
}

} // namespace

NetRequireCreateAvatar::NetRequireCreateAvatar() : NetOperation(ServicePathEnum::AvatarStoreService, 20000) {}

NetRequireCreateAvatar::~NetRequireCreateAvatar() = default;

Ref<AIO::Stream> NetRequireCreateAvatar::BuildMessage() {
    try {
        AvatarHelper::GetAvatarFieldCacheDir(roleId, "tmp", true);
        if (!_AvatarDataBridge) {
            // Nothing is taken over until the bag is whole, so that a build that failed half-way leaves all of it to
            // the next one.
            const auto bag = MakeRef<AModules::AvatarDataBridge>();
            DirtyFields dirtyFields;
            FillBag(*bag, dirtyFields);
            _DirtyFields = std::move(dirtyFields);
            _AvatarDataBridge = bag;
            TakeOverUploads();
        }
        return AModules::PBMessageHelper::CreateAvatar(roleId, createAvatarSeverCallBackUrl, extParam,
                                                       *_AvatarDataBridge);
    } catch (...) {
        _BodyFailed = true;
        throw;
    }
}

void NetRequireCreateAvatar::FillBag(AModules::AvatarDataBridge& bag, DirtyFields& dirtyFields) {
    for (const auto& [chunk, trait] : Uploads(*this)) {
        if (chunk)
            dirtyFields[&trait] = chunk;
        bag.AddBinary(Key(trait.fieldId()), chunk);
    }
    if (_TextureDatas) {
        for (std::size_t index = 0; index < _TextureDatas->size(); ++index) {
            const Ref<AIO::DataChunk>& chunk = (*_TextureDatas)[index];
            if (!chunk)
                continue;
            const auto& trait = AvatarData::TextureFieldTraits(static_cast<Index>(index));
            dirtyFields[&trait] = chunk;
            if (static_cast<Index>(index) == Index::HeadOriginalTex)
                bag.AddBinary(Key(trait.fieldId()), chunk);
        }
    }
    ProcessSuit(bag, dirtyFields);
}

void NetRequireCreateAvatar::TakeOverUploads() {
    for (const auto& upload : Uploads(*this))
        upload.first = nullptr;
    if (_TextureDatas)
        _TextureDatas->fill(nullptr);
}

void NetRequireCreateAvatar::ProcessSuit(AModules::AvatarDataBridge& bag, DirtyFields& dirtyFields) {
    if (!clothesSuitInstance)
        return;
    const ADE::AvatarClothesSuitInstanceDataEntity& stored = Require(clothesSuitInstance->dataEntity(), "The suit");
    dirtyFields[&AvatarData::ClothesSuitFieldTrait()] =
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
    TakeOverUploads();
    clothesSuitInstance = nullptr;
    _TextureDatas.reset();
    _AvatarDataBridge = nullptr;
    _DirtyFields.clear();
}

void NetRequireCreateAvatar::OnDestroy() {
    Clear();
    NetOperation::OnDestroy();
}
