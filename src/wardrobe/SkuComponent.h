#pragma once

#include "core/Types.h"

#include <string>

namespace ADE {
class AvatarAnimationSetDataEntity;
class AvatarClothAnimationSetDataEntity;
class AvatarClothesDataEntity;
class AvatarDecorationDataEntity;
class AvatarFaceDecalContainerDataEntity;
class AvatarLightingDataEntity;
class MaterialArrayDataEntity;
class MeshDataEntity;
class SkeletonDataEntity;
class SkinnedClothBlueprintDataEntity;
class TextureDataEntity;
} // namespace ADE

class AvatarAccessoryDataEntityBase;

namespace AIO {
class ABinaryReader;
class ABinaryWriter;
class DataChunk;
struct FileInfo;
} // namespace AIO

namespace AShop {

/// What a SKU puts in one slot. Any of the resources may be missing.
struct SkuComponent {
    bool isMakeUp() const;
    /// Makes decalContainerDataEntity from baseResourceData. False when this is no make-up, has no such bytes or has
    /// its entity already. Throws when they are damaged.
    bool ReadDecalContainer();
    /// Reads `bytes` as the entity that an ornament of this kind makes of its base resource; none for the kinds that
    /// make none. Throws when they are damaged.
    Ref<AvatarAccessoryDataEntityBase> ReadBaseResource(const Ref<AIO::DataChunk>& bytes) const;

    void SetToClothesDataEntity(ADE::AvatarClothesDataEntity& entity) const;
    void SetToDecorationDataEntity(ADE::AvatarDecorationDataEntity& entity) const;

    void WriteTo(AIO::ABinaryWriter& writer) const;
    /// `header` is that of the adapter's file.
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header);

    /// An AvatarModelCategory.
    std::uint32_t category = 0;
    std::uint32_t subCategory = 0;
    /// The regions of skin that a garment covers.
    std::uint32_t skinOverlayMask = 0;
    std::string skinMaskCachePath;

    Ref<ADE::MeshDataEntity> meshData;
    Ref<ADE::SkeletonDataEntity> skeletonData;
    Ref<ADE::AvatarClothAnimationSetDataEntity> clothAnimationSet;
    Ref<ADE::TextureDataEntity> bodyMaskTextureData;
    Ref<ADE::MaterialArrayDataEntity> materialDatas;
    Ref<ADE::AvatarLightingDataEntity> lightingData;
    Ref<ADE::AvatarAnimationSetDataEntity> animationSet;
    Ref<ADE::SkinnedClothBlueprintDataEntity> skinnedClothBlueprintData;
    Ref<AIO::DataChunk> textureData;
    Ref<AIO::DataChunk> extensionData;
    /// The framed file of an ornament's own entity.
    Ref<AIO::DataChunk> baseResourceData;
    /// Not stored.
    Ref<ADE::AvatarFaceDecalContainerDataEntity> decalContainerDataEntity;
};

} // namespace AShop
