/*
 * Stores a single-material entity as one embedded material object, and manages the nail's own copy
 * of its built material.
 */
#include "document/entities/SingleMaterialOrnaments.h"

#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

namespace ADE {

void SingleMaterialDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteEmbedObject(_MaterialData);
}

void SingleMaterialDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& /*header*/) {
    _MaterialData = reader.ReadEmbededObject<MaterialDataEntity>();
}

void SingleMaterialDataEntity::OnDestroy() {
    AvatarAccessoryDataEntityBase::OnDestroy();
    _MaterialData = nullptr;
}

} // namespace ADE

// Returns an empty handle until the material is fully ready, and tries again on each call until
// then.
Handle<engine::Material> AvatarNailData::baseMaterial() {
    // A copy made while the textures are arriving would lack them for good.
    if (!_RuntimeBaseMaterial && materialData() && materialData()->state() == State::FullyReady)
        _RuntimeBaseMaterial = materialData()->CreateInstance();
    return _RuntimeBaseMaterial;
}

void AvatarNailData::ClearRuntimeData() {
    // Detach gives up ownership first, so that the pool alone disposes of the copy. A later
    // baseMaterial() makes a new one.
    AvatarRuntimeResourcePool::Free(_RuntimeBaseMaterial.Detach());
    SingleMaterialData::ClearRuntimeData();
}

void AvatarNailData::OnDestroy() {
    SingleMaterialData::OnDestroy();
    _RuntimeBaseMaterial.Reset();
}
