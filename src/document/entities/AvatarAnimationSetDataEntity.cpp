/*
 * Stores the clips as one array of embedded objects, which is the whole payload, so the write and
 * the read must change together.
 */
#include "document/entities/AvatarAnimationSetDataEntity.h"

#include "avatar/animation/VNAnimationClip.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

namespace ADE {

void AvatarAnimationSetDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteEmbedObjectArray(clips);
}

void AvatarAnimationSetDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& /*header*/) {
    clips = reader.ReadEmbededObjectArray<VNAnimationClip>();
}

void AvatarAnimationSetDataEntity::OnDestroy() {
    Framed::OnDestroy();
    UnGrabArray(clips);
}

} // namespace ADE
