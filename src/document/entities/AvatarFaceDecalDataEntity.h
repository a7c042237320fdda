#pragma once

#include "document/DecalRegionType.h"
#include "document/entities/MaterialData.h"

namespace ADE {

/// The layers of material that a make-up paints over regions of the face. A place among them may be empty.
class AvatarFaceDecalDataEntity final : public Framed<"facdecal", 0> {
public:
    class DecalLayer final : public ABase::ObjectReference {
    public:
        using Region = AModules::AvatarFaceDecal::DecalRegionType;

        /// The one kind of layer that there is.
        static constexpr std::int32_t decalType = 0;
        /// None for any other kind.
        static Ref<DecalLayer> CreateInstance(std::int32_t type);

        DecalLayer() = default;
        DecalLayer(Region region, Ref<MaterialDataEntity> material, float blendAlpha = 1)
            : _DecalRegionType(region), _MaterialData(std::move(material)), _LayerBlendAlpha(blendAlpha) {}

        /// As the file has it: not necessarily one of the enumerators.
        Region decalRegionType() const { return _DecalRegionType; }
        float layerBlendAlpha() const { return _LayerBlendAlpha; }
        const Ref<MaterialDataEntity>& materialData() const { return _MaterialData; }
        void setMaterialData(Ref<MaterialDataEntity> material) { _MaterialData = std::move(material); }

        void WriteTo(AIO::ABinaryWriter& writer) const;
        void ReadFrom(AIO::ABinaryReader& reader);

    private:
        void OnDestroy() override;

        Region _DecalRegionType = Region::WholeFace;
        Ref<MaterialDataEntity> _MaterialData;
        float _LayerBlendAlpha = 1;
    };

    int Length() const { return static_cast<int>(_DecalLayers.size()); }
    /// Throws when the index is out of range.
    const Ref<DecalLayer>& Item(std::size_t index) const { return _DecalLayers.at(index); }
    void AddLayer(Ref<DecalLayer> layer) { _DecalLayers.push_back(std::move(layer)); }

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

private:
    void OnDestroy() override;

    std::vector<Ref<DecalLayer>> _DecalLayers;
};

} // namespace ADE

class AvatarFaceDecalLayerData final : public AvatarAccessoryDataBase {
public:
    using Layer = ADE::AvatarFaceDecalDataEntity::DecalLayer;

    explicit AvatarFaceDecalLayerData(const Ref<Layer>& layer);

    const Ref<Layer>& decalLayerData() const { return _LayerDataEntity; }
    /// None when the layer has no material.
    const Ref<MaterialData>& materialData() const { return _MaterialData; }

private:
    void OnDestroy() override;

    Ref<Layer> _LayerDataEntity;
    Ref<MaterialData> _MaterialData;
};

class AvatarFaceDecalData final : public RuntimeDataOf<ADE::AvatarFaceDecalDataEntity> {
public:
    explicit AvatarFaceDecalData(const Ref<ADE::AvatarFaceDecalDataEntity>& dataEntity);

    int Length() const { return static_cast<int>(_DecalLayerDatas.size()); }
    /// None where the decal has no layer. Throws when the index is out of range.
    const Ref<AvatarFaceDecalLayerData>& Item(std::size_t index) const { return _DecalLayerDatas.at(index); }

private:
    void OnDestroy() override;

    std::vector<Ref<AvatarFaceDecalLayerData>> _DecalLayerDatas;
};
