/*
 * Moves one slot's contents between a stored record, the component's members and the entities that
 * use them. ReadFrom accepts older layouts and WriteTo writes only the newest; no field is
 * labelled, so both must keep the same order and the matching kind of call for each. The SetTo
 * methods pass the members on, while an ornament's base resource stays raw bytes until one of the
 * two Read methods parses it.
 */
#include "wardrobe/SkuComponent.h"

#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "document/entities/AvatarDefHelper.h"
#include "document/entities/AvatarFaceDecalContainerDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/AvatarLightingDataEntity.h"
#include "document/entities/MaterialDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "document/entities/SkeletonDataEntity.h"
#include "document/entities/SkinnedClothBlueprintDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

namespace AShop {
namespace {

/// Files have had record versions since their own version 12.
constexpr std::uint32_t kRecordVersion = 2;

} // namespace

bool SkuComponent::isMakeUp() const {
    return static_cast<AvatarModelCategory>(category) == AvatarModelCategory::Ornament &&
           AvatarDefHelper::IsFaceDecalContainerOrnament(subCategory);
}

bool SkuComponent::ReadDecalContainer() {
    if (!isMakeUp() || !baseResourceData || decalContainerDataEntity)
        return false;
    // A read that throws leaves the member null, so a later call tries again.
    decalContainerDataEntity = AvatarDefHelper::ReadFaceDecalContainerDataEntity(subCategory, baseResourceData);
    return true;
}

Ref<AvatarAccessoryDataEntityBase> SkuComponent::ReadBaseResource(const Ref<AIO::DataChunk>& bytes) const {
    if (static_cast<AvatarModelCategory>(category) != AvatarModelCategory::Ornament)
        return nullptr;
    // Make-up is tested first, so a subcategory that counts as a face decal never reaches the
    // switch, even if it is listed there.
    if (isMakeUp())
        return AvatarDefHelper::ReadFaceDecalContainerDataEntity(subCategory, bytes);
    using enum AvatarModelSubCategory_Ornament;
    switch (static_cast<AvatarModelSubCategory_Ornament>(subCategory)) {
    case Hair: return AvatarDefHelper::ReadDataEntity(typeid(ADE::AvatarHairDataEntity), bytes);
    case EyeBall: return AvatarDefHelper::ReadDataEntity(typeid(ADE::AvatarEyeballDataEntity), bytes);
    case Nail: return AvatarDefHelper::ReadDataEntity(typeid(ADE::AvatarNailDataEntity), bytes);
    case EyeLash: return AvatarDefHelper::ReadDataEntity(typeid(ADE::AvatarEyelashDataEntity), bytes);
    default: return nullptr;
    }
}

void SkuComponent::SetToClothesDataEntity(ADE::AvatarClothesDataEntity& entity) const {
    entity.category = static_cast<AvatarModelCategory>(category);
    entity.subCategory = subCategory;
    entity.skinOverlayMask = skinOverlayMask;
    entity.skinMaskCachePath = skinMaskCachePath;
    entity.setMeshData(meshData);
    entity.setSkeletonData(skeletonData);
    entity.setMaterialArrayData(materialDatas);
    // Clothes take the cloth animation set and decorations the plain animationSet; neither method
    // passes on the other's.
    entity.setClothAnimSet(clothAnimationSet);
    entity.setBodyMaskTextureData(bodyMaskTextureData);
    entity.setLightingData(lightingData);
    entity.setSkinClothData(skinnedClothBlueprintData);
}

void SkuComponent::SetToDecorationDataEntity(ADE::AvatarDecorationDataEntity& entity) const {
    entity.setMeshData(meshData);
    entity.setSkeletonData(skeletonData);
    entity.setMaterialDatas(materialDatas);
    entity.setClipSet(animationSet);
    entity.setLightingData(lightingData);
}

void SkuComponent::WriteTo(AIO::ABinaryWriter& writer) const {
    // ReadFrom uses this number to tell whether the cloth blueprint follows, so a new field needs
    // a higher one and a test there.
    writer.Write(kRecordVersion);
    writer.Write(category);
    writer.Write(subCategory);
    writer.Write(skinOverlayMask);
    writer.Write(skinMaskCachePath);
    writer.WriteNativeEmbededObject(meshData);
    writer.WriteNativeEmbededObject(skeletonData);
    writer.WriteEmbedObject(materialDatas);
    writer.WriteEmbedObject(animationSet);
    // No presence flag goes before it, as ReadFrom expects one only in versions 5 to 7.
    writer.WriteNativeEmbededObject(clothAnimationSet);
    writer.WriteNativeEmbededObject(bodyMaskTextureData);
    writer.WriteEmbedObject(lightingData);
    writer.WriteNativeEmbededObject(skinnedClothBlueprintData);
    writer.Write(textureData);
    writer.Write(extensionData);
    writer.Write(baseResourceData);
}

// Fields that the file's version lacks keep their present value, and decalContainerDataEntity is
// not reset, so read into a fresh component.
void SkuComponent::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) {
    const std::uint32_t version = header.ver;
    // Files before version 12 start with the category, and reading a number too many would shift
    // all that follows. Their 0 also skips the cloth blueprint below.
    const std::uint32_t recordVersion = version >= 12 ? reader.ReadUInt32() : 0;
    category = reader.ReadUInt32();
    subCategory = reader.ReadUInt32();
    skinOverlayMask = reader.ReadUInt32();
    // Versions 0 and 1 have no path, and 2 to 8 hold it in the obsolete string form.
    if (version >= 2)
        skinMaskCachePath = version >= 9 ? reader.ReadString() : reader.ReadStringObsolete();
    meshData = reader.ReadNativeEmbededObject<ADE::MeshDataEntity>();
    skeletonData = reader.ReadNativeEmbededObject<ADE::SkeletonDataEntity>();
    materialDatas = reader.ReadEmbededObject<ADE::MaterialArrayDataEntity>();
    animationSet = reader.ReadEmbededObject<ADE::AvatarAnimationSetDataEntity>();

    // In versions 5 to 7 a number tells whether the cloth animation set follows. Version 6 with a
    // 0 there goes straight on to the body mask, version 3 reads the set without such a number,
    // and version 0 has neither.
    const bool hasClothFlag = version >= 5 && version <= 7;
    if (hasClothFlag ? reader.ReadUInt32() != 0 : version >= 1)
        clothAnimationSet = reader.ReadNativeEmbededObject<ADE::AvatarClothAnimationSetDataEntity>();
    if (version >= 4)
        bodyMaskTextureData = reader.ReadNativeEmbededObject<ADE::TextureDataEntity>();
    if (version >= 6)
        lightingData = reader.ReadEmbededObject<ADE::AvatarLightingDataEntity>();
    // Goes by the record's version: a version 12 file with record version 1 has no blueprint.
    if (recordVersion >= 2)
        skinnedClothBlueprintData = reader.ReadNativeEmbededObject<ADE::SkinnedClothBlueprintDataEntity>();
    textureData = reader.ReadDataChunk();
    extensionData = reader.ReadDataChunk();
    baseResourceData = reader.ReadDataChunk();
}

} // namespace AShop
