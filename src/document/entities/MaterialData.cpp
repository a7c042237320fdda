/*
 * Turns stored material records into engine materials and binds their textures.
 * AsyncCreateRuntimeMaterial picks the shader, sets the values and requests the textures, and
 * BindTextures attaches each one by its index in the texture family. In an array, materials may
 * share one table, which the array loads itself after handing them its family. Such a material
 * binds once, when it is created, so the shared textures must be in the family by then.
 */
#include "document/entities/MaterialData.h"

#include "content/assets/BasicResourceBundle.h"
#include "document/TextureFamily.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "render/ARenderSystem.h"

using engine::Material;

namespace {

Handle<engine::Shader> FindShader(const std::string& name) {
    const Handle<BasicResourceBundle> bundle = BasicResourceBundle::instance();
    // If there is a bundle, it alone is asked for the name; Shader::Find is used only without one.
    // A failed search leads to the default shader, and the result is null if that is missing too.
    if (const Handle<engine::Shader> shader = bundle ? bundle->TryLoadShader(name) : engine::Shader::Find(name))
        return shader;
    Log::Error("{} not found. maybe not supported. used Unlit/Texture instead.", name);
    const Handle<engine::Shader> fallback = engine::Shader::Find("Corvanta/DefaultShader");
    if (!fallback)
        Log::Error("Corvanta/DefaultShader not found! It MUST NOT WORK!");
    return fallback;
}

void SetValues(Material& material, const ADE::MaterialDataEntity& entity) {
    for (const auto& [name, color] : entity.colorParams)
        material.SetColor(name, color);
    for (const auto& [name, value] : entity.floatParams)
        material.SetFloat(name, value);
    for (const auto& [name, vector] : entity.vector4Params)
        material.SetVector(name, vector);
    for (const auto& [keyword, enabled] : entity.keywordParams)
        material.SetKeyword(keyword, enabled != 0);
}

} // namespace

// The copy takes the material as it is now. Textures that arrive later are bound to the runtime
// material and not to copies made before.
Handle<Material> MaterialData::CreateInstance() const {
    return _RuntimeMaterial ? engine::Create<Material>(runtimeMaterial()) : nullptr;
}

std::uint32_t MaterialData::PixelsDigestOf(const Handle<engine::Texture>& texture) {
    if (!texture || !dataEntity())
        return 0;
    const Ref<AModules::TextureFamily> family = nativeTextureFamily();
    // The texture is found by comparing it with the native texture of each index that the
    // parameters use. The result 0 stands for not found.
    for (const auto& [name, index] : dataEntity()->textureParams) {
        if (family->GetNativeTexture(static_cast<std::uint32_t>(index)) == texture)
            return family->PixelsDigest(static_cast<std::uint32_t>(index));
    }
    return 0;
}

void MaterialData::StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& /*resultBox*/, bool forceSync) {
    // A material that a failed build left behind lacks its textures, so it is replaced.
    _RuntimeMaterial = AsyncCreateRuntimeMaterial(waitCounter, forceSync);
}

Owned<Material> MaterialData::AsyncCreateRuntimeMaterial(const WaitCounterPtr& waitCounter, bool forceSync) {
    const Ref<ADE::MaterialDataEntity> entity = dataEntity();
    // Without a shader name there is no material, and none of its textures are requested.
    if (entity->shaderName.empty())
        return nullptr;

    Owned<Material> material = engine::Create<Material>(FindShader(entity->shaderName));
    material->setName(entity->materialName);
    ARenderSystem::UpdateGpuGrade(material);
    SetValues(*material, *entity);

    if (entity->useSharedTextureTable) {
        // Nothing is loaded or waited for here: this binds what the shared family already holds.
        for (const auto& [name, index] : entity->textureParams)
            BindTextures(material, index);
    } else if (entity->textureTable && !entity->textureParams.empty()) {
        for (std::int32_t index = 0; index < entity->textureTable->Length(); ++index) {
            // The completion keeps this object alive until the load ends, but holds the material
            // only by a Handle. It needs that target because _RuntimeMaterial is assigned after
            // this method returns, so a load that completes at once would still find the old
            // material there.
            AsyncLoadTexture(waitCounter, forceSync, index, (*entity->textureTable)[index],
                             [self = ABase::Shared(this), target = Handle<Material>(material), index] {
                                 self->BindTextures(target, index);
                             });
        }
    }
    return material;
}

void MaterialData::BindTextures(const Handle<Material>& material, std::int32_t index) {
    if (!material || !dataEntity())
        return;
    const auto texture = nativeTextureFamily()->GetNativeTexture(static_cast<std::uint32_t>(index));
    // Several names may use one texture. With parameters A at 2, B at 2 and C at 3, index 2 sets A
    // and B. If the family has no texture for the index, the material's properties stay as they
    // are.
    for (const auto& [name, textureIndex] : dataEntity()->textureParams) {
        if (texture && textureIndex == index)
            material->SetTexture(name, texture);
    }
}

void MaterialData::ClearRuntimeData() {
    // Detach gives up ownership before the pool frees the material, so _RuntimeMaterial will not
    // release it a second time.
    AvatarRuntimeResourcePool::Free(_RuntimeMaterial.Detach());
    RuntimeDataOf::ClearRuntimeData();
}

void MaterialData::OnDestroy() {
    RuntimeDataOf::OnDestroy();
    _RuntimeMaterial.Reset();
}

MaterialArrayData::MaterialArrayData(const Ref<ADE::MaterialArrayDataEntity>& dataEntity) : RuntimeDataOf(dataEntity) {
    // One entry is added per item, in order, so an index means the same in _Materials as in the
    // entity.
    for (std::int32_t index = 0; index < dataEntity->Length(); ++index)
        _Materials.push_back(MakeDependency<MaterialData>(index, dataEntity->Item(index)));
}

Handle<Material> MaterialArrayData::CreateInstance(std::size_t index) const {
    return Item(index) ? Item(index)->CreateInstance() : nullptr;
}

std::uint32_t MaterialArrayData::PixelsDigestOf(const Handle<engine::Texture>& texture) const {
    for (const Ref<MaterialData>& material : _Materials) {
        // A digest of 0 means that this material does not have the texture, so the search goes on
        // and the first other value wins.
        if (const std::uint32_t digest = material ? material->PixelsDigestOf(texture) : 0)
            return digest;
    }
    return 0;
}

void MaterialArrayData::StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& /*resultBox*/,
                                      bool forceSync) {
    const ADE::TextureTablePtr table = dataEntity()->sharedTextureTable;
    // Both the flag and the table are needed; without them no family is handed out and no shared
    // texture is loaded.
    if (!dataEntity()->sharedTextureTableValid || !table)
        return;
    // A material with a table of its own keeps its own family, or its textures would replace the shared ones.
    for (const Ref<MaterialData>& material : _Materials) {
        if (material && material->dataEntity()->useSharedTextureTable)
            material->SetSharedTextureFamily(nativeTextureFamily());
    }
    // These loads have no completion that binds, because the array has no material of its own. The
    // materials fetch the textures from the shared family by the same index.
    for (std::int32_t index = 0; index < table->Length(); ++index)
        AsyncLoadTexture(waitCounter, forceSync, index, (*table)[index]);
}

void MaterialArrayData::OnDestroy() {
    RuntimeDataOf::OnDestroy();
    UnGrabArray(_Materials);
}
