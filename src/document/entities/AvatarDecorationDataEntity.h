/*
 * Holds the model parts of one decoration and the runtime view over them. The entity keeps shared
 * references that its setters or ReadFrom fill, and AvatarDecorationData reads them through
 * FromEntity without fields of its own.
 */
#pragma once

#include "document/entities/AvatarModelData.h"

namespace ADE {

// Declared by name only, which is enough for the Ref members; the source file includes the full
// types that it reads.
class AvatarAnimationSetDataEntity;
class MeshDataEntity;
class SkeletonDataEntity;

/// A hat, a pair of glasses, a piece of jewellery or a watch.
class AvatarDecorationDataEntity final : public Framed<"decorat_", 1> {
public:
    // The getters return a reference to the member itself, so it shows later changes; copy the Ref
    // to hold on to the current part.
    const Ref<MeshDataEntity>& meshData() const { return _MeshData; }
    void setMeshData(Ref<MeshDataEntity> value) { _MeshData = std::move(value); }
    const Ref<SkeletonDataEntity>& skeletonData() const { return _SkeletonData; }
    void setSkeletonData(Ref<SkeletonDataEntity> value) { _SkeletonData = std::move(value); }
    const Ref<AvatarAnimationSetDataEntity>& clipSet() const { return _ClipSet; }
    void setClipSet(Ref<AvatarAnimationSetDataEntity> value) { _ClipSet = std::move(value); }
    const Ref<MaterialArrayDataEntity>& materialDatas() const { return _MaterialDatas; }
    void setMaterialDatas(Ref<MaterialArrayDataEntity> value) { _MaterialDatas = std::move(value); }
    // Null after loading a version 0 file, which has no lighting.
    const Ref<AvatarLightingDataEntity>& lightingData() const { return _LightingData; }
    void setLightingData(Ref<AvatarLightingDataEntity> value) { _LightingData = std::move(value); }

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

private:
    // Private here, so it is reached through the base class and not called on this type directly.
    void OnDestroy() override;

    Ref<MeshDataEntity> _MeshData;
    Ref<SkeletonDataEntity> _SkeletonData;
    Ref<AvatarAnimationSetDataEntity> _ClipSet;
    Ref<MaterialArrayDataEntity> _MaterialDatas;
    Ref<AvatarLightingDataEntity> _LightingData;
};

} // namespace ADE

class AvatarDecorationData final : public AvatarModelData<ADE::AvatarDecorationDataEntity> {
public:
    using Entity = ADE::AvatarDecorationDataEntity;

    explicit AvatarDecorationData(const Ref<Entity>& dataEntity);

    // These accessors return a Ref by value, so the part outlives a later change to the entity for
    // as long as the caller keeps it.
    Ref<ADE::MeshDataEntity> meshData() const { return FromEntity(&Entity::meshData); }
    Ref<ADE::SkeletonDataEntity> skeletonData() const { return FromEntity(&Entity::skeletonData); }
    Ref<ADE::AvatarAnimationSetDataEntity> clipSet() const { return FromEntity(&Entity::clipSet); }
};
