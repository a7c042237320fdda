/*
 * Declares the stored form of a hair style and the runtime object built from it. The entity owns
 * the parts that go to the file, and the runtime object reaches the mesh, spring and wind parts
 * through the entity instead of keeping members for them. Strands are the exception: their runtime
 * data is made in the constructor, so a strand asset set on the entity later does not reach a hair
 * that exists already.
 */
#pragma once

#include "document/entities/AvatarModelData.h"

// The names are enough here, since the members hold these types through pointers; the .cpp file
// includes the full definitions.
class ResourceTable;

namespace HairSim {
class AvatarStrandHairData;
}

namespace SpringDynamics {
class RandomWindBase;
class SpringManagerData;
} // namespace SpringDynamics

namespace ADE {

class AvatarStrandHairDataEntity;
class MeshHairDataEntity;
class SkeletonDataEntity;

/// A hair style: a mesh, which spring bones may move, or strands.
class AvatarHairDataEntity final : public Framed<"avthair_", 1> {
public:
    const Ref<MeshHairDataEntity>& meshHairData() const { return _MeshHairData; }
    void setMeshHairData(Ref<MeshHairDataEntity> value) { _MeshHairData = std::move(value); }
    const Ref<MaterialArrayDataEntity>& materialDatas() const { return _MaterialDatas; }
    void setMaterialDatas(Ref<MaterialArrayDataEntity> value) { _MaterialDatas = std::move(value); }
    const Ref<AvatarLightingDataEntity>& lightingData() const { return _LightingData; }
    void setLightingData(Ref<AvatarLightingDataEntity> value) { _LightingData = std::move(value); }
    const Ref<AvatarStrandHairDataEntity>& hairSimAsset() const { return _HairSimAsset; }
    void setHairSimAsset(Ref<AvatarStrandHairDataEntity> value) { _HairSimAsset = std::move(value); }

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    // Null after a version 0 file has been read, even if that file contained spring settings.
    std::shared_ptr<SpringDynamics::SpringManagerData> springManagerData;
    Ref<ResourceTable> resourceTable;
    std::shared_ptr<SpringDynamics::RandomWindBase> randomWindData;
    // Still read and written, through the calls for obsolete strings, because it has a place in
    // the stream ahead of the strands.
    std::string hairSimURL;

private:
    void OnDestroy() override;

    Ref<MeshHairDataEntity> _MeshHairData;
    Ref<MaterialArrayDataEntity> _MaterialDatas;
    Ref<AvatarLightingDataEntity> _LightingData;
    Ref<AvatarStrandHairDataEntity> _HairSimAsset;
};

} // namespace ADE

class AvatarHairData final : public AvatarModelData<ADE::AvatarHairDataEntity> {
public:
    using Entity = ADE::AvatarHairDataEntity;

    explicit AvatarHairData(const Ref<Entity>& dataEntity);

    // Looks at the mesh alone, so it is also true for a hair whose mesh has springs.
    bool hasStaticMeshHair() const { return bool(meshHairData()); }
    /// The mesh has bones below a root named "Hair", and there are spring settings for them.
    bool hasSpringMeshHair() const;

    Ref<ADE::MeshHairDataEntity> meshHairData() const { return FromEntity(&Entity::meshHairData); }
    Ref<ADE::SkeletonDataEntity> skeletonData() const;
    auto springManagerData() const { return FromEntity(&Entity::springManagerData); }
    auto randomWindData() const { return FromEntity(&Entity::randomWindData); }
    /// The strands' materials, built with the hair; none without strands.
    const Ref<HairSim::AvatarStrandHairData>& hairSimAsset() const { return _StrandHairData; }

private:
    // Follows keys 0 and 1, which AvatarModelData uses for materials and lighting; the three must
    // stay different within one hair.
    static constexpr std::int32_t kHairSimDataKey = 2;

    void OnDestroy() override;

    Ref<HairSim::AvatarStrandHairData> _StrandHairData;
};
