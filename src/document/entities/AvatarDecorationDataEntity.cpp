/*
 * Stores a decoration as five embedded parts in a fixed order, with lighting last because only
 * version 1 and later have it. The runtime object is built from a loaded entity and its materials.
 */
#include "document/entities/AvatarDecorationDataEntity.h"

#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

namespace ADE {

// Every part is written even when it is null, so that ReadFrom finds each of them at its place.
void AvatarDecorationDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteNativeEmbededObject(_MeshData);
    writer.WriteEmbedObject(_MaterialDatas);
    writer.WriteNativeEmbededObject(_SkeletonData);
    writer.WriteEmbedObject(_ClipSet);
    writer.WriteEmbedObject(_LightingData);
}

void AvatarDecorationDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) {
    _MeshData = reader.ReadNativeEmbededObject<MeshDataEntity>();
    _MaterialDatas = reader.ReadEmbededObject<MaterialArrayDataEntity>();
    _SkeletonData = reader.ReadNativeEmbededObject<SkeletonDataEntity>();
    _ClipSet = reader.ReadEmbededObject<AvatarAnimationSetDataEntity>();
    // A version 0 file ends before this part, so nothing is read for it; assigning null also drops
    // lighting left from an earlier load.
    _LightingData = header.ver >= 1 ? reader.ReadEmbededObject<AvatarLightingDataEntity>() : nullptr;
}

// The base teardown runs first, while the parts are still set.
void AvatarDecorationDataEntity::OnDestroy() {
    Framed::OnDestroy();
    _MeshData = nullptr;
    _SkeletonData = nullptr;
    _MaterialDatas = nullptr;
    _ClipSet = nullptr;
    _LightingData = nullptr;
}

} // namespace ADE

// The entity is dereferenced before the base is constructed, so it must not be null.
AvatarDecorationData::AvatarDecorationData(const Ref<Entity>& dataEntity)
    : AvatarModelData(dataEntity, UnlessEmpty(dataEntity->materialDatas())) {}
