#pragma once

#include "core/Types.h"
#include "engine/scene/Component.h"

#include <optional>

namespace engine {
class Material;
class Texture2D;
} // namespace engine

/// Dissolves every material under its node with the noise of the lighting include: "_DissolveValue" follows
/// `dissolveValue` while `dissolveEnabled`. The materials are not its own, so it holds them weakly and skips those that
/// are gone.
class MaterialDissolve : public engine::Component {
public:
    /// Every shared material of every renderer on the node and its active children, once per renderer that shows it.
    /// When enabled, each is switched to dissolving with the packaged noise.
    void CollectMaterials();

    /// The packaged noise, made once; empty while the package has none.
    static Handle<engine::Texture2D> NoiseTexture();

    float dissolveValue = 0;
    bool dissolveEnabled = false;
    std::optional<std::vector<Handle<engine::Material>>> _Materials;

private:
    void LateUpdate() override;
    /// Gone, it leaves no material dissolving.
    void OnDestroy() override { Restore(); }
    void Restore();
};
