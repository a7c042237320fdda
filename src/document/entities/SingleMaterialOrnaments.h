/*
 * Pairs a stored entity that holds one material with the runtime data built from it, for three
 * kinds of ornament. The entity side writes and reads the material reference; the runtime side
 * requests its material as a dependency on construction and drops it on destruction. Eyelashes add
 * a list of colours, and nails a material copy of their own.
 */
#pragma once

// The ornaments that are nothing but one material: eyeballs, eyelashes and nails.

#include "document/entities/MaterialData.h"

namespace ADE {

// Holds the storage code that the three entities share; they differ in the tag and number they
// give to Framed.
class SingleMaterialDataEntity : public AvatarAccessoryDataEntityBase {
public:
    const Ref<MaterialDataEntity>& materialData() const { return _MaterialData; }
    void setMaterialData(Ref<MaterialDataEntity> value) { _MaterialData = std::move(value); }

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

private:
    void OnDestroy() override;

    Ref<MaterialDataEntity> _MaterialData;
};

class AvatarEyeballDataEntity final : public Framed<"eyeball_", 1, SingleMaterialDataEntity> {};

class AvatarEyelashDataEntity final : public Framed<"eyelash_", 1, SingleMaterialDataEntity> {};

class AvatarNailDataEntity final : public Framed<"nail____", 0, SingleMaterialDataEntity> {
public:
    // Another name for materialData(), not a second material: setting either changes both.
    const Ref<MaterialDataEntity>& baseMaterialData() const { return materialData(); }
    void setBaseMaterialData(Ref<MaterialDataEntity> value) { setMaterialData(std::move(value)); }
};

} // namespace ADE

template <class Entity>
class SingleMaterialData : public RuntimeDataOf<Entity> {
public:
    // The entity must not be null, since its material is read here. The base is initialised first,
    // which MakeDependency, one of its members, needs.
    explicit SingleMaterialData(const Ref<Entity>& dataEntity)
        : RuntimeDataOf<Entity>(dataEntity),
          _MaterialData(this->template MakeDependency<MaterialData>(0, dataEntity->materialData())) {}

    /// None when the entity has no material.
    const Ref<MaterialData>& materialData() const { return _MaterialData; }

protected:
    void OnDestroy() override {
        // The base runs its OnDestroy while the material is still held.
        RuntimeDataOf<Entity>::OnDestroy();
        _MaterialData = nullptr;
    }

private:
    Ref<MaterialData> _MaterialData;
};

class AvatarEyeballData final : public SingleMaterialData<ADE::AvatarEyeballDataEntity> {
public:
    using SingleMaterialData::SingleMaterialData;
};

class AvatarEyelashData final : public SingleMaterialData<ADE::AvatarEyelashDataEntity> {
public:
    using SingleMaterialData::SingleMaterialData;

    /// The colours of the worn product.
    const std::vector<Color32>& skuColorValue() const { return _SKUColorValue; }
    void setSkuColorValue(std::vector<Color32> colors) { _SKUColorValue = std::move(colors); }

private:
    std::vector<Color32> _SKUColorValue;
};

class AvatarNailData final : public SingleMaterialData<ADE::AvatarNailDataEntity> {
public:
    using SingleMaterialData::SingleMaterialData;

    /// A copy of the built material, made on first use and kept until clearing; none before the build.
    Handle<engine::Material> baseMaterial();
    void ClearRuntimeData() override;

private:
    void OnDestroy() override;

    // Belongs to this object alone, unlike the shared materialData(), so it must be given up in
    // both ClearRuntimeData and OnDestroy.
    Owned<engine::Material> _RuntimeBaseMaterial;
};
