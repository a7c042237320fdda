/*
 * Builds the material group and the lighting that several kinds of model share, as dependencies of
 * the runtime object. A derived class passes its entity and the materials to use, and the entity
 * type must offer lightingData().
 */
#pragma once

#include "document/entities/AvatarLightingDataEntity.h"
#include "document/entities/MaterialData.h"

/// What garments, decorations and hair have in common: a material group and lighting, which are built with them.
template <class Entity>
class AvatarModelData : public RuntimeDataOf<Entity> {
public:
    const Ref<MaterialArrayData>& materialDatas() const { return _MaterialArrayData; }
    const Ref<AvatarLightingData>& lightingData() const { return _LightingData; }

protected:
    // Derived classes that add dependencies of their own must start after these two keys.
    static constexpr std::int32_t kMaterialDataKey = 0;
    static constexpr std::int32_t kLightingDataKey = 1;

    AvatarModelData(const Ref<Entity>& dataEntity, const Ref<ADE::MaterialArrayDataEntity>& materials)
        : RuntimeDataOf<Entity>(dataEntity),
          _MaterialArrayData(this->template MakeDependency<MaterialArrayData>(kMaterialDataKey, materials)),
          _LightingData(
              this->template MakeDependency<AvatarLightingData>(kLightingDataKey, dataEntity->lightingData())) {}

    // Lets a derived class treat a group of length 0 like a missing one before handing it to the
    // constructor.
    static Ref<ADE::MaterialArrayDataEntity> UnlessEmpty(const Ref<ADE::MaterialArrayDataEntity>& materials) {
        return materials && materials->Length() > 0 ? materials : nullptr;
    }

    void OnDestroy() override {
        RuntimeDataOf<Entity>::OnDestroy();
        _LightingData = nullptr;
        _MaterialArrayData = nullptr;
    }

private:
    Ref<MaterialArrayData> _MaterialArrayData;
    Ref<AvatarLightingData> _LightingData;
};
