/*
 * Stores a decal as an ordered row of material layers and builds the matching runtime objects. The
 * decal writes the type number in front of each layer, and the layer writes its own body, so
 * reading first creates a layer from the number and then lets it read itself. Empty places are
 * kept at every stage, which means that an index stands for the same layer in the file, the entity
 * and the runtime data.
 */
#include "document/entities/AvatarFaceDecalDataEntity.h"

#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

namespace ADE {
namespace {

using DecalLayer = AvatarFaceDecalDataEntity::DecalLayer;

constexpr std::uint32_t kLayerFormat = 0;
// Stands for an empty place. It must differ from decalType, so that CreateInstance turns it back
// into no layer.
constexpr std::int32_t kNoLayer = -1;

} // namespace

Ref<DecalLayer> DecalLayer::CreateInstance(std::int32_t type) {
    return type == decalType ? MakeRef<DecalLayer>() : nullptr;
}

void DecalLayer::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.Write(kLayerFormat);
    writer.Write(static_cast<std::uint32_t>(_DecalRegionType));
    writer.Write(_LayerBlendAlpha);
    writer.WriteEmbedObject(_MaterialData);
}

void DecalLayer::ReadFrom(AIO::ABinaryReader& reader) {
    if (reader.ReadUInt32() != kLayerFormat)
        return;
    // Written as an unsigned and read as a signed number of the same 32 bits.
    _DecalRegionType = static_cast<Region>(reader.ReadInt32());
    _LayerBlendAlpha = reader.ReadSingle();
    _MaterialData = reader.ReadEmbededObject<MaterialDataEntity>();
}

void DecalLayer::OnDestroy() {
    _MaterialData = nullptr;
    ObjectReference::OnDestroy();
}

void AvatarFaceDecalDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    // Two layers with a gap between them give the count 3, then 0 and a body, then -1 alone, then
    // 0 and a body.
    writer.WriteCount(_DecalLayers.size());
    for (const Ref<DecalLayer>& layer : _DecalLayers) {
        writer.Write(layer ? DecalLayer::decalType : kNoLayer);
        if (layer)
            layer->WriteTo(writer);
    }
}

void AvatarFaceDecalDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) {
    // Each place takes up at least the four bytes of its type number, which is the size given to
    // ReadCount.
    _DecalLayers.resize(reader.ReadCount(sizeof kNoLayer));
    for (Ref<DecalLayer>& layer : _DecalLayers) {
        layer = DecalLayer::CreateInstance(reader.ReadInt32());
        if (layer)
            layer->ReadFrom(reader);
    }
}

void AvatarFaceDecalDataEntity::OnDestroy() {
    UnGrabArray(_DecalLayers);
    Framed::OnDestroy();
}

} // namespace ADE

AvatarFaceDecalLayerData::AvatarFaceDecalLayerData(const Ref<Layer>& layer) : _LayerDataEntity(layer) {
    SetDeserializedState();
    _MaterialData = MakeDependency<MaterialData>(0, layer->materialData());
}

void AvatarFaceDecalLayerData::OnDestroy() {
    AvatarAccessoryDataBase::OnDestroy();
    _LayerDataEntity = nullptr;
    _MaterialData = nullptr;
}

AvatarFaceDecalData::AvatarFaceDecalData(const Ref<ADE::AvatarFaceDecalDataEntity>& dataEntity)
    : RuntimeDataOf(dataEntity) {
    // The position serves as the dependency key, and an empty place is pushed too, so later layers
    // do not move up.
    for (int i = 0; i < dataEntity->Length(); ++i)
        _DecalLayerDatas.push_back(MakeDependency<AvatarFaceDecalLayerData>(i, dataEntity->Item(i)));
}

void AvatarFaceDecalData::OnDestroy() {
    RuntimeDataOf::OnDestroy();
    UnGrabArray(_DecalLayerDatas);
}
