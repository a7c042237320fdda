/*
 * Gives each background its own runtime material on a screen-sized mesh and keeps the living ones
 * in one shared list, which the static methods and Copied search. Awake enters a background there
 * and OnDestroy takes it out. For the length of a scope, Copied turns the mesh renderer off and
 * has the camera blit a kept picture instead, which is redrawn only when its key changes.
 */
#include "render/ScreenBackground.h"

#include "core/EngineHelper.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "render/RenderSupport.h"

using engine::Material;

namespace {

constexpr float kVROffset = 0.06f;
constexpr int kShelterQueue = 5000;
/// Nothing of the scene's draws before this queue.
constexpr int kBackgroundQueue = 1000;
constexpr const char* kPlainShader = "Util/SimpleScreenQuad";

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
    // The tween works on the runtime copy, so the shared `material` keeps its colour.
    targetMaterial = background ? background->runtimeMaterial() : nullptr;
    attributeName = "_Color";
}

void ScreenBackground::SetVREye(bool isLeftOrRight) {
    for (const Handle<ScreenBackground>& background : LiveBackgrounds()) {
        // The offset is also part of the copy's key, so switching eyes makes BeginCopy draw the
        // picture anew.
        if (const Handle<Material> drawn = background->runtimeMaterial())
            drawn->SetVector("screenOffset", {isLeftOrRight ? kVROffset : -kVROffset, 0, 0, 0});
    }
}

void ScreenBackground::ManuallyRenderPreviewBackground() {
    for (const Handle<ScreenBackground>& background : LiveBackgrounds()) {
        // This draws `material` itself, not the runtime copy, so a tweened colour or an eye offset
        // does not show here. A background without a material is passed over and the search goes
        // on.
        if (background->node()->name() == "SceneBackground" && background->material) {
            engine::Graphics::DrawMeshNow(EngineHelper::GetPlatformScreenMesh(), Mat4(1), background->material, 0);
            return;
        }
    }
}

ScreenBackground::Copied::Copied(engine::Camera& camera, const Handle<engine::RenderTexture>& target)
    : m_camera(camera) {
    for (const Handle<ScreenBackground>& background : LiveBackgrounds()) {
        if (background->node()->name() == "SceneBackground") {
            // Only the first background of that name is tried. If it refuses, m_background stays
            // empty and the destructor has nothing to undo.
            if (background->BeginCopy(camera, target))
                m_background = background;
            return;
        }
    }
}

ScreenBackground::Copied::~Copied() {
    if (m_background)
        m_background->EndCopy(m_camera);
}

bool ScreenBackground::BeginCopy(engine::Camera& camera, const Handle<engine::RenderTexture>& target) {
    const Handle<engine::Material>& drawn = _RuntimeMaterial;
    // A renderer that an outer Copied has already turned off fails here, so a nested scope neither
    // copies twice nor turns the renderer on too early.
    if (!isActiveAndEnabled() || !_MeshRenderer || !_MeshRenderer->isActiveAndEnabled() || !drawn ||
        drawn->renderQueue() != kBackgroundQueue || drawn->shader() != engine::Shader::Find(kPlainShader) || !target ||
        !target->IsCreated() || !(camera.cullingMask() >> node()->layer() & 1))
        return false;
    const engine::Rect view = camera.pixelRect();
    if (view.x != 0 || view.y != 0 || view.width != float(target->width()) || view.height != float(target->height()))
        return false;
    const engine::RenderTextureDesc shape{
        .width = target->width(), .height = target->height(), .format = target->format()};
    const Handle<engine::Texture> texture = drawn->GetTexture("_MainTex");
    const CopyKey key{texture ? texture->instanceId() : 0, drawn->GetColor("_Color"), drawn->GetVector("screenOffset"),
                      shape};
    // EnsureTexture must run first, as it makes the copy fit the target. A new texture holds no
    // picture yet, so it is drawn even when the key is unchanged.
    if (RenderSupport::EnsureTexture(_Copy, shape) || key != _CopyKey) {
        // With the key cleared, a failed creation is not taken for a finished picture, and the
        // next call tries again.
        _CopyKey = {};
        if (!_Copy->IsCreated())
            return false;
        const engine::Graphics::TargetScope scope(_Copy);
        engine::Graphics::Clear(false, true, camera.backgroundColor());
        engine::Graphics::DrawMeshNow(EngineHelper::GetPlatformScreenMesh(), Mat4(1), drawn, 0);
        _CopyKey = key;
    }
    _CopyCommands = std::make_shared<engine::CommandBuffer>();
    _CopyCommands->Blit(_Copy, target);
    camera.AddCommandBuffer(engine::CameraEvent::BeforeOpaque, _CopyCommands);
    // Otherwise the mesh would be drawn as well as the copy. EndCopy has to turn it on again.
    _MeshRenderer->setEnabled(false);
    return true;
}

void ScreenBackground::EndCopy(engine::Camera& camera) {
    camera.RemoveCommandBuffer(engine::CameraEvent::BeforeOpaque, _CopyCommands);
    if (_MeshRenderer)
        _MeshRenderer->setEnabled(true);
}

void ScreenBackground::UpdateData() {
    // Only a change to another material makes a new copy; values changed inside the same one are
    // not taken over.
    if (material != _LastMaterial || !_RuntimeMaterial) {
        _LastMaterial = material;
        _RuntimeMaterial = material ? engine::Create<Material>(material)
                                    : engine::Create<Material>(engine::Shader::Find("Util/SimpleScreenQuad"));
        // Still empty when Awake calls this, which is why Awake sets the material itself
        // afterwards.
        if (_MeshRenderer)
            _MeshRenderer->setSharedMaterial(_RuntimeMaterial);
    }
    // Set on each call, so this also ends the queue of SetShelterScene, though not its white
    // colour.
    _RuntimeMaterial->setRenderQueue(renderQueue);
}

void ScreenBackground::SetShelterScene() {
    if (!_RuntimeMaterial)
        return;
    _RuntimeMaterial->SetColor("_Color", Color(1));
    // This late queue also makes BeginCopy refuse, so the cover is drawn by its own renderer.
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
