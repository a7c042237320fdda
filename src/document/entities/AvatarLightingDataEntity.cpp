/*
 * Stores the ambient-occlusion texture as the one field of the lighting entity, and starts loading
 * it for the runtime object.
 */
#include "document/entities/AvatarLightingDataEntity.h"

#include "document/entities/TextureDataEntity.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

namespace ADE {

Ref<AvatarLightingData> AvatarLightingDataEntity::CreateAccessoryData() {
    return MakeRef<AvatarLightingData>(Ref<AvatarLightingDataEntity>(this));
}

void AvatarLightingDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteNativeEmbededObject(_AoTextureData);
}

void AvatarLightingDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& /*header*/) {
    _AoTextureData = reader.ReadNativeEmbededObject<TextureDataEntity>();
}

void AvatarLightingDataEntity::OnDestroy() {
    Framed::OnDestroy();
    _AoTextureData = nullptr;
}

} // namespace ADE

void AvatarLightingData::StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& /*resultBox*/,
                                       bool forceSync) {
    // The texture is filed under kAoTextureKey, and the wait counter and the choice of a
    // synchronous load are passed on unchanged.
    AsyncLoadTexture(waitCounter, forceSync, kAoTextureKey, dataEntity()->aoTextureData());
}
