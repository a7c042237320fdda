/*
 * Drives a dissolve effect on the materials found under a node. The first LateUpdate with the
 * effect on collects the materials, enables the keyword and hands over the noise; later ones only
 * write the current value. Switching the effect off or destroying the component disables the
 * keyword and drops the list.
 */
#include "render/MaterialDissolve.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"

namespace {

constexpr const char* kKeyword = "ENABLE_NOSIE_DISSOLVE";
constexpr const char* kNoiseName = "Textures/DissolveNoise";

struct DissolveNoise {
    Owned<engine::Texture2D> texture;
};

} // namespace

Handle<engine::Texture2D> MaterialDissolve::NoiseTexture() {
    Owned<engine::Texture2D>& noise = Global<DissolveNoise>().texture;
    // While loading fails the texture stays empty, so each later call tries again and logs the
    // warning again.
    if (!noise) {
        if (const std::optional<Bytes> png = engine::Resources::LoadBytes(kNoiseName)) {
            noise = engine::Create<engine::Texture2D>(engine::DecodePng(*png), true);
            noise->setName(kNoiseName);
            noise->setFilterMode(engine::FilterMode::Trilinear);
        } else {
            Log::Warning("The package has no {}: nothing dissolves.", kNoiseName);
        }
    }
    return noise;
}

void MaterialDissolve::CollectMaterials() {
    if (!_Materials)
        _Materials.emplace();
    for (const Handle<engine::Renderer>& renderer : node()->GetComponentsInChildren<engine::Renderer>())
        for (const Handle<engine::Material>& material : renderer->sharedMaterials())
            _Materials->push_back(material);
    if (!dissolveEnabled)
        return;
    const Handle<engine::Texture2D> noise = NoiseTexture();
    for (const Handle<engine::Material>& material : *_Materials) {
        if (!material)
            continue;
        material->EnableKeyword(kKeyword);
        material->SetTexture("_DissolveNoiseTex", noise);
    }
}

void MaterialDissolve::LateUpdate() {
    if (dissolveEnabled) {
        if (!_Materials)
            CollectMaterials();
        for (const Handle<engine::Material>& material : *_Materials)
            if (material)
                material->SetFloat("_DissolveValue", dissolveValue);
    } else {
        Restore();
    }
}

void MaterialDissolve::Restore() {
    if (!_Materials)
        return;
    for (const Handle<engine::Material>& material : *_Materials)
        if (material)
            material->DisableKeyword(kKeyword);
    // An empty optional means "not collected yet", unlike an empty list. A node without materials
    // is therefore not searched every frame, while this reset makes the next enabled LateUpdate
    // search afresh.
    _Materials.reset();
}
