/*
 * Reads and writes a hair style as a fixed sequence of embedded objects, and builds the runtime
 * hair from it. The fields carry no names in the stream, so WriteTo and ReadFrom must keep the
 * same order. Version 0 differs in one place, where an older wind object stands. The runtime class
 * leaves materials and lighting to AvatarModelData, adds the strands, and answers from the mesh
 * skeleton whether springs can move the hair.
 */
#include "document/entities/AvatarHairDataEntity.h"

#include "avatar/BoneHashNameHelper.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "hair/RandomWindBase.h"
#include "hair/SpringManagerData.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"
#include "io/ResourceTable.h"

namespace ADE {

void AvatarHairDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteNativeEmbededObject(_MeshHairData);
    writer.WriteEmbedObject(_MaterialDatas);
    writer.WriteEmbedObject(_LightingData);
    writer.WriteEmbedObject(springManagerData);
    writer.WriteEmbedObject(resourceTable);
    writer.WriteEmbedObject(randomWindData);
    writer.WriteObsolete(hairSimURL);
    writer.WriteEmbedObject(_HairSimAsset);
}

void AvatarHairDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) {
    _MeshHairData = reader.ReadNativeEmbededObject<MeshHairDataEntity>();
    _MaterialDatas = reader.ReadEmbededObject<MaterialArrayDataEntity>();
    _LightingData = reader.ReadEmbededObject<AvatarLightingDataEntity>();
    springManagerData = reader.ReadEmbededObject<SpringDynamics::SpringManagerData>();
    resourceTable = reader.ReadEmbededObject<ResourceTable>();
    // Both branches read exactly one object here, which keeps the string and the strands after it
    // in step.
    if (header.ver >= 1) {
        randomWindData = reader.ReadEmbededObject<SpringDynamics::RandomWindBase>();
    } else {
        // The oldest hair is shown without springs and wind.
        reader.ReadEmbededObject<SpringDynamics::RandomWindConfig_Deprecated>();
        // The spring settings were already read above, as they had to be to reach the wind;
        // dropping them makes hasSpringMeshHair answer false for version 0.
        springManagerData = nullptr;
        randomWindData = nullptr;
    }
    hairSimURL = reader.ReadStringObsolete();
    _HairSimAsset = reader.ReadEmbededObject<AvatarStrandHairDataEntity>();
}

void AvatarHairDataEntity::OnDestroy() {
    Framed::OnDestroy();
    _MeshHairData = nullptr;
    _MaterialDatas = nullptr;
    _LightingData = nullptr;
    _HairSimAsset = nullptr;
    resourceTable = nullptr;
}

} // namespace ADE

AvatarHairData::AvatarHairData(const Ref<Entity>& dataEntity)
    : AvatarModelData(dataEntity, dataEntity->materialDatas()),
      _StrandHairData(MakeDependency<HairSim::AvatarStrandHairData>(kHairSimDataKey, dataEntity->hairSimAsset())) {}

void AvatarHairData::OnDestroy() {
    AvatarModelData::OnDestroy();
    _StrandHairData = nullptr;
}

Ref<ADE::SkeletonDataEntity> AvatarHairData::skeletonData() const {
    const Ref<ADE::MeshHairDataEntity> meshHair = meshHairData();
    return meshHair ? meshHair->hairSkeletonData() : nullptr;
}

bool AvatarHairData::hasSpringMeshHair() const {
    const Ref<ADE::SkeletonDataEntity> skeleton = skeletonData();
    if (!skeleton || !springManagerData())
        return false;
    const auto bones = skeleton->bones();
    // The size test comes first because an empty skeleton has no bones[0]. A root on its own is
    // not enough either: one bone gives false, while two with the "Hair" root first give true. The
    // root is recognised by its name hash.
    return bones.size() > 1 &&
           bones[0].boneNameHash == BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::Hair];
}
