#include "render/ScreenBackground.h"

#include "core/EngineHelper.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"

using engine::Material;

namespace {

constexpr float kVROffset = 0.06f;
constexpr int kShelterQueue = 5000;

struct Backgrounds {
    std::vector<Handle<ScreenBackground>> _ScreenBackgrounds;
};

std::vector<Handle<ScreenBackground>>& LiveBackgrounds() {
    return Global<Backgrounds>()._ScreenBackgrounds;
}

} // namespace

void ScreenBackground::TweenColor::Reset() {
    MaterialVector4Tween::Reset();
    const Handle<ScreenBackground> background = node()->GetComponent<ScreenBackground>();
    targetMaterial = background ? background->runtimeMaterial() : nullptr;
    attributeName = "_Color";
}

void ScreenBackground::SetVREye(bool isLeftOrRight) {
    for (const Handle<ScreenBackground>& background : LiveBackgrounds()) {
        if (const Handle<Material> drawn = background->runtimeMaterial())
            drawn->SetVector("screenOffset", {isLeftOrRight ? kVROffset : -kVROffset, 0, 0, 0});
    }
}

void ScreenBackground::ManuallyRenderPreviewBackground() {
    for (const Handle<ScreenBackground>& background : LiveBackgrounds()) {
        if (background->node()->name() == "SceneBackground" && background->material) {
            engine::Graphics::DrawMeshNow(EngineHelper::GetPlatformScreenMesh(), Mat4(1), background->material, 0);
            return;
        }
    }
}

void ScreenBackground::UpdateData() {
    if (material != _LastMaterial || !_RuntimeMaterial) {
        _LastMaterial = material;
        _RuntimeMaterial = material ? engine::Create<Material>(material)
                                    : engine::Create<Material>(engine::Shader::Find("Util/SimpleScreenQuad"));
        if (_MeshRenderer)
            _MeshRenderer->setSharedMaterial(_RuntimeMaterial);
    }
    _RuntimeMaterial->setRenderQueue(renderQueue);
}

void ScreenBackground::SetShelterScene() {
    if (!_RuntimeMaterial)
        return;
    _RuntimeMaterial->SetColor("_Color", Color(1));
    _RuntimeMaterial->setRenderQueue(kShelterQueue);
}

void ScreenBackground::Awake() {
    LiveBackgrounds().emplace_back(this);
    UpdateData();
    _MeshRenderer = node()->GetOrAddComponent<engine::MeshRenderer>();
    _MeshRenderer->setSharedMesh(EngineHelper::GetPlatformScreenMesh());
    _MeshRenderer->setSharedMaterial(_RuntimeMaterial);
}

void ScreenBackground::OnDestroy() {
    std::erase(LiveBackgrounds(), Handle<ScreenBackground>(this));
    _RuntimeMaterial.Reset();
}
