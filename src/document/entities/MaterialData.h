#pragma once

#include "document/entities/AvatarAccessoryDataBase.h"
#include "document/entities/MaterialDataEntity.h"

namespace engine {
class Material;
class Texture;
} // namespace engine

/// The engine material of a material entity, with its textures.
class MaterialData final : public RuntimeDataOf<ADE::MaterialDataEntity> {
public:
    explicit MaterialData(const Ref<ADE::MaterialDataEntity>& dataEntity) : RuntimeDataOf(dataEntity) {}

    /// None before the build and after clearing.
    Handle<engine::Material> runtimeMaterial() const { return _RuntimeMaterial; }
    /// A copy of the built material, or none. The caller destroys it; its textures stay this object's.
    Handle<engine::Material> CreateInstance() const;
    /// Of the pixels of `texture` if it is one of this material's (see AModules::TextureFamily::PixelsDigest); 0 when
    /// it is not or that cannot be told.
    std::uint32_t PixelsDigestOf(const Handle<engine::Texture>& texture);

    /// Where a material that uses a shared table finds its textures.
    void SetSharedTextureFamily(Ref<AModules::TextureFamily> family) { setNativeTextureFamily(std::move(family)); }

    /// A new material, whose textures may still be arriving; none when the entity names no shader.
    Owned<engine::Material> AsyncCreateRuntimeMaterial(const WaitCounterPtr& waitCounter, bool forceSync);
    void ClearRuntimeData() override;

private:
    void StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& resultBox, bool forceSync) override;
    void BindTextures(const Handle<engine::Material>& material, std::int32_t index);
    void OnDestroy() override;

    Owned<engine::Material> _RuntimeMaterial;
};

/// The runtime materials of a group. Shared textures are loaded once, into the group's own family.
class MaterialArrayData final : public RuntimeDataOf<ADE::MaterialArrayDataEntity> {
public:
    explicit MaterialArrayData(const Ref<ADE::MaterialArrayDataEntity>& dataEntity);

    int Length() const { return static_cast<int>(_Materials.size()); }
    /// None where the group has no material. Throws when the index is out of range.
    const Ref<MaterialData>& Item(std::size_t index) const { return _Materials.at(index); }
    /// A copy of that material, as MaterialData::CreateInstance gives it; none for an empty place.
    Handle<engine::Material> CreateInstance(std::size_t index) const;
    /// MaterialData::PixelsDigestOf for the first of the group's materials that has `texture`.
    std::uint32_t PixelsDigestOf(const Handle<engine::Texture>& texture) const;

private:
    void StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& resultBox, bool forceSync) override;
    void OnDestroy() override;

    std::vector<Ref<MaterialData>> _Materials;
};
