/*
 * Reads and writes a garment as a fixed sequence of fields and embedded objects, and clears its
 * runtime side. Writing uses only the newest layout, while reading follows the header's version to
 * skip fields that older files lack or to decode their earlier forms. The fields carry no names,
 * so one wrong read shifts everything after it.
 */
#include "document/entities/AvatarClothesDataEntity.h"

#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"
#include "io/ResourceTable.h"

namespace ADE {
namespace {

// The first version that has each of these.
constexpr std::uint32_t kMaterialGroupVersion = 1;
constexpr std::uint32_t kClothAnimationVersion = 2;
constexpr std::uint32_t kMaskPathVersion = 3;
constexpr std::uint32_t kBodyMaskVersion = 4;
constexpr std::uint32_t kLightingVersion = 6;
// Older files hold the rotation and the mask path in the obsolete encodings.
constexpr std::uint32_t kCurrentEncodingVersion = 9;

Ref<MaterialArrayDataEntity> ReadMaterials(AIO::ABinaryReader& reader, std::uint32_t version) {
    if (version >= kMaterialGroupVersion)
        return reader.ReadEmbededObject<MaterialArrayDataEntity>();
    // Version 0 holds a single material; it becomes item 0 of a group, so that callers only deal
    // with groups.
    const Ref<MaterialDataEntity> material = reader.ReadEmbededObject<MaterialDataEntity>();
    if (!material)
        return nullptr;
    auto group = MakeRef<MaterialArrayDataEntity>();
    group->setItem(0, material);
    return group;
}

Ref<AvatarClothAnimationSetDataEntity> ReadClothAnimation(AIO::ABinaryReader& reader, std::uint32_t version) {
    // Only versions 5 to 7 put a flag before the set. Version 6 reads it and stops at 0, version 4
    // or 8 goes straight to the object, and version 1 returns none without reading anything.
    const bool hasFlag = version >= 5 && version <= 7;
    if (version < kClothAnimationVersion || (hasFlag && reader.ReadUInt32() == 0))
        return nullptr;
    return reader.ReadNativeEmbededObject<AvatarClothAnimationSetDataEntity>();
}

} // namespace

// This order is the file format. A new field needs a higher version and a matching check in
// ReadFrom. The resource table and the skin cloth data are not written.
void AvatarClothesDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.Write(static_cast<std::uint32_t>(category));
    writer.Write(subCategory);
    writer.Write(clothDownLocalPos);
    writer.Write(clothDownLocalRot);
    writer.Write(skinMaskCachePath);
    writer.WriteNativeEmbededObject(_MeshData);
    writer.WriteNativeEmbededObject(_SkeletonData);
    writer.WriteEmbedObject(_MaterialArrayData);
    writer.WriteNativeEmbededObject(_ClothAnimSet);
    writer.WriteNativeEmbededObject(_BodyMaskTextureData);
    writer.WriteEmbedObject(_LightingData);
}

void AvatarClothesDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) {
    category = static_cast<AvatarModelCategory>(reader.ReadUInt32());
    subCategory = reader.ReadUInt32();
    clothDownLocalPos = reader.ReadVector3();
    if (header.ver >= kCurrentEncodingVersion) {
        clothDownLocalRot = reader.ReadQuaternion();
        skinMaskCachePath = reader.ReadString();
    } else {
        clothDownLocalRot = reader.ReadQuaternionObsolete();
        // Versions 3 to 8 have the path in the old encoding; below 3 nothing is read and the
        // member keeps its value.
        if (header.ver >= kMaskPathVersion)
            skinMaskCachePath = reader.ReadStringObsolete();
    }
    _MeshData = reader.ReadNativeEmbededObject<MeshDataEntity>();
    _SkeletonData = reader.ReadNativeEmbededObject<SkeletonDataEntity>();
    _MaterialArrayData = ReadMaterials(reader, header.ver);
    _ClothAnimSet = ReadClothAnimation(reader, header.ver);
    _BodyMaskTextureData =
        header.ver >= kBodyMaskVersion ? reader.ReadNativeEmbededObject<TextureDataEntity>() : nullptr;
    _LightingData = header.ver >= kLightingVersion ? reader.ReadEmbededObject<AvatarLightingDataEntity>() : nullptr;
}

void AvatarClothesDataEntity::OnDestroy() {
    Framed::OnDestroy();
    _MeshData = nullptr;
    _SkeletonData = nullptr;
    _ClothAnimSet = nullptr;
    _MaterialArrayData = nullptr;
    _BodyMaskTextureData = nullptr;
    _LightingData = nullptr;
    _ResourceTable = nullptr;
    _SkinClothData = nullptr;
}

} // namespace ADE

// `dataEntity` must not be null, as its materials are read before the body runs.
AvatarClothesData::AvatarClothesData(const Ref<Entity>& dataEntity)
    : AvatarModelData(dataEntity, UnlessEmpty(dataEntity->materialArrayData())) {}

void AvatarClothesData::ClearRuntimeData() {
    // Once this object is destroyed FromEntity gives none, and only the base is cleared.
    if (const Ref<ResourceTable> resources = FromEntity(&Entity::resourceTable))
        resources->Clear();
    AvatarModelData::ClearRuntimeData();
}
