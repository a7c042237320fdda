#pragma once

// The main texture of a renderer's first material. Without a material there is none, and setting it does nothing.

#include "core/Types.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"

inline Handle<engine::Texture> MainTexture(const engine::Renderer& renderer) {
    const Handle<engine::Material> material = renderer.sharedMaterial();
    return material ? material->GetTexture("_MainTex") : nullptr;
}

inline void SetMainTexture(const engine::Renderer& renderer, const Handle<engine::Texture>& texture) {
    if (const Handle<engine::Material> material = renderer.sharedMaterial())
        material->SetTexture("_MainTex", texture);
}
