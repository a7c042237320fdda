/*
 * Keeps the parts that make up one garment or pair of shoes and gives runtime code a read-only
 * view of them. The entity holds its parts as shared references that stay null until something
 * fills them. AvatarClothesData wraps one entity and adds no fields: its accessors pass a member
 * pointer to FromEntity, which does the reading.
 */
#pragma once

#include "document/WearableTypes.h"
#include "document/entities/AvatarModelData.h"

class ResourceTable;

namespace ADE {

// Names are enough for the Ref members below; code that looks inside one of these objects has to
// include its header.
class AvatarClothAnimationSetDataEntity;
class MeshDataEntity;
class SkeletonDataEntity;
class SkinnedClothBlueprintDataEntity;

/// A layer of clothing or a pair of shoes. The resource table, the blueprint and the overlay mask are not stored.
class AvatarClothesDataEntity final : public Framed<"lcloth__", 9> {
public:
    const Ref<MeshDataEntity>& meshData() const { return _MeshData; }
    // The setters take the reference by value and move it in, so the previous part is let go and
    // null clears it.
    void setMeshData(Ref<MeshDataEntity> value) { _MeshData = std::move(value); }
    const Ref<SkeletonDataEntity>& skeletonData() const { return _SkeletonData; }
    void setSkeletonData(Ref<SkeletonDataEntity> value) { _SkeletonData = std::move(value); }
    const Ref<ResourceTable>& resourceTable() const { return _ResourceTable; }
    void setResourceTable(Ref<ResourceTable> value) { _ResourceTable = std::move(value); }
    const Ref<AvatarClothAnimationSetDataEntity>& clothAnimSet() const { return _ClothAnimSet; }
    void setClothAnimSet(Ref<AvatarClothAnimationSetDataEntity> value) { _ClothAnimSet = std::move(value); }
    const Ref<TextureDataEntity>& bodyMaskTextureData() const { return _BodyMaskTextureData; }
    void setBodyMaskTextureData(Ref<TextureDataEntity> value) { _BodyMaskTextureData = std::move(value); }
    const Ref<MaterialArrayDataEntity>& materialArrayData() const { return _MaterialArrayData; }
    void setMaterialArrayData(Ref<MaterialArrayDataEntity> value) { _MaterialArrayData = std::move(value); }
    const Ref<AvatarLightingDataEntity>& lightingData() const { return _LightingData; }
    void setLightingData(Ref<AvatarLightingDataEntity> value) { _LightingData = std::move(value); }
    void setSkinClothData(Ref<SkinnedClothBlueprintDataEntity> value) { _SkinClothData = std::move(value); }

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    AvatarModelCategory category = AvatarModelCategory::ACC_Unknown;
    // 0 is itself a listed sub-category of both clothes and shoes, so an entity that was never
    // filled in shows by its category, ACC_Unknown.
    std::uint32_t subCategory = 0;
    /// Bit 0 marks a garment with cloth animation.
    std::uint32_t skinOverlayMask = 0;
    Vec3 clothDownLocalPos{0};
    // All zeros is not the identity rotation, whose real part is 1, so the default is no rotation
    // until a value is set.
    Quat clothDownLocalRot{0, 0, 0, 0};
    std::string skinMaskCachePath;

private:
    void OnDestroy() override;

    Ref<MeshDataEntity> _MeshData;
    Ref<SkeletonDataEntity> _SkeletonData;
    Ref<ResourceTable> _ResourceTable;
    Ref<AvatarClothAnimationSetDataEntity> _ClothAnimSet;
    Ref<TextureDataEntity> _BodyMaskTextureData;
    Ref<MaterialArrayDataEntity> _MaterialArrayData;
    Ref<AvatarLightingDataEntity> _LightingData;
    Ref<SkinnedClothBlueprintDataEntity> _SkinClothData;
};

} // namespace ADE

class AvatarClothesData final : public AvatarModelData<ADE::AvatarClothesDataEntity> {
public:
    using Entity = ADE::AvatarClothesDataEntity;

    explicit AvatarClothesData(const Ref<Entity>& dataEntity);

    // FromEntity is given fields here and getter functions below, so it has to accept both kinds
    // of member pointer.
    std::uint32_t subCategory() const { return FromEntity(&Entity::subCategory); }
    std::uint32_t skinOverlayMask() const { return FromEntity(&Entity::skinOverlayMask); }
    // Returned by value, so the caller holds a reference of its own even if the entity is later
    // given another mesh.
    Ref<ADE::MeshDataEntity> meshData() const { return FromEntity(&Entity::meshData); }
    /// None when the garment has no materials.
    const Ref<MaterialArrayData>& materialData() const { return materialDatas(); }
    Ref<ADE::AvatarClothAnimationSetDataEntity> clothAnimationSetDataEntity() const {
        return FromEntity(&Entity::clothAnimSet);
    }

    /// Also empties the entity's resource table.
    void ClearRuntimeData() override;
};
