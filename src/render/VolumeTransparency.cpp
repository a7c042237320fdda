/*
 * Renders a camera's frame in two passes so that volume shapes can be blended over a scene drawn
 * without them. The controller draws the shapes into the camera's target, converts them into a
 * backup texture, then draws the other layers into the same target with a command buffer that
 * blends the backup in. CameraRestore undoes the changes to the camera when the flow ends. The
 * shape objects work apart from this: each keeps its own material and refreshes its values in
 * LateUpdate.
 */
#include "render/VolumeTransparency.h"

#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/scene/Node.h"
#include "render/MainSceneRTCamera.h"
#include "render/RenderLayers.h"
#include "render/RenderSupport.h"

#include <optional>

using engine::Camera, engine::CameraClearFlags, engine::RenderTexture;

namespace {

// The enum's values are handed to Blit as pass numbers, so they must match the order of the passes
// in this shader. The first pass reads _SourceTex0, the second _SourceTex1.
constexpr const char* kCompositeShader = "vaneth/Global/ShaderCustomPostProcessVolumeTransparent";
enum CompositePass { kKeepAside = 0, kLayOver = 1 };

/// Gives the camera back its mask and clear flags, and takes off the composite, however the renders end.
class CameraRestore {
public:
    // Reads the mask and clear flags at once, so it has to be built before the flow changes
    // either.
    explicit CameraRestore(Camera& camera)
        : m_camera(camera), m_mask(camera.cullingMask()), m_clear(camera.clearFlags()) {}
    // A copy would restore the camera and remove the commands a second time.
    CameraRestore(const CameraRestore&) = delete;
    CameraRestore& operator=(const CameraRestore&) = delete;
    ~CameraRestore() {
        // Empty when the flow ended before Attach, for instance by an exception in the first
        // render.
        if (m_attached)
            m_camera.RemoveCommandBuffer(engine::CameraEvent::AfterOpaque, m_attached);
        m_camera.setCullingMask(m_mask);
        m_camera.setClearFlags(m_clear);
    }

    void Attach(std::shared_ptr<const engine::CommandBuffer> commands) {
        m_attached = std::move(commands);
        m_camera.AddCommandBuffer(engine::CameraEvent::AfterOpaque, m_attached);
    }

    int mask() const { return m_mask; }
    CameraClearFlags clear() const { return m_clear; }

private:
    // Held by reference, so the camera must outlive this object.
    Camera& m_camera;
    int m_mask;
    CameraClearFlags m_clear;
    std::shared_ptr<const engine::CommandBuffer> m_attached;
};

} // namespace

const SettingFields<VolumeTransparentController>& VolumeTransparentController::settingFields() {
    using Self = VolumeTransparentController;
    // Allocated once and never freed, so the reference stays valid even while other statics are
    // destroyed at exit.
    static const auto& kFields = *new SettingFields<Self>(SettingFields<Self>().with("m_do", &Self::m_do));
    return kFields;
}

// volumeTransparentRenderFlow does not ask this itself, so the choice is left to its caller.
bool VolumeTransparentController::isAvalid() const {
    return isActiveAndEnabled() && m_do;
}

// Cheap to call each frame: the material is made once, and the backup is replaced only when the
// target's width or height changes. Both last until releaseResources.
void VolumeTransparentController::createAndRecreateResources(const RenderTexture& camera_target_texture) {
    if (!m_material)
        m_material = engine::Create<engine::Material>(engine::Shader::Find(kCompositeShader));
    if (m_backup_render_texture && (m_backup_render_texture->width() != camera_target_texture.width() ||
                                    m_backup_render_texture->height() != camera_target_texture.height()))
        m_backup_render_texture.Reset();
    if (!m_backup_render_texture)
        m_backup_render_texture = engine::Create<RenderTexture>(
            engine::RenderTextureDesc{.width = camera_target_texture.width(),
                                      .height = camera_target_texture.height(),
                                      .format = camera_target_texture.format(),
                                      .filterMode = camera_target_texture.desc().filterMode,
                                      .wrapMode = camera_target_texture.desc().wrapMode});
}

void VolumeTransparentController::releaseResources() {
    m_material.Reset();
    m_backup_render_texture.Reset();
}

void VolumeTransparentController::volumeTransparentRenderFlow(const Handle<Camera>& render_camera,
                                                              bool& camera_final_rendered) {
    if (!render_camera)
        return;
    Camera& camera = *render_camera;
    const Handle<RenderTexture> target = camera.targetTexture();
    // With no target texture there is nothing to read the shapes back from, so the camera renders
    // once in the ordinary way, and that render is also the final one.
    if (!target) {
        camera_final_rendered = true;
        camera.Render();
        return;
    }
    createAndRecreateResources(*target);
    CameraRestore restore(camera);

    // The shapes alone, over the camera's usual clear.
    camera.setCullingMask(RenderLayers::Mask(kVolumeLayer));
    // This replaces the camera's mask, so the shapes are drawn whether or not that mask included
    // their layer. The flag is set before Render because it must already be false while the render
    // runs.
    camera_final_rendered = false;
    camera.Render();

    // With other clear flags the background colour was not what filled the target, so opaque black
    // stands in for it.
    const Color clear = restore.clear() == CameraClearFlags::SolidColor ? camera.backgroundColor() : Color(0, 0, 0, 1);
    m_material->SetColor("_ClearColor", clear);
    m_material->SetTexture("_SourceTex0", target);
    // Where no shape was drawn that clear came through whole, which the pass keeps as nothing added and all let
    // through: with it, the pass runs only within the shapes' rectangle.
    std::optional<engine::Rect> shapes;
    if (restore.clear() == CameraClearFlags::SolidColor)
        shapes =
            RenderSupport::ScreenRectangle(camera, RenderSupport::RendererBounds(RenderLayers::Mask(kVolumeLayer)), 2);
    // The whole backup is cleared before the scissor below narrows the pass, since outside the
    // rectangle it would otherwise keep the shapes of an earlier frame.
    if (shapes) {
        const engine::Graphics::TargetScope active(m_backup_render_texture);
        engine::Graphics::Clear(false, true, Color(0, 0, 0, 1));
    }
    {
        // Left empty when there is no rectangle, and then the pass covers the whole texture and
        // needs no clear beforehand.
        std::optional<engine::Graphics::ScissorScope> limit;
        if (shapes)
            limit.emplace(*shapes);
        engine::Graphics::Blit(nullptr, m_backup_render_texture, m_material, kKeepAside);
    }
    // The rest draws without a clear; what its objects leave open starts again from the camera's clear rather than
    // from the shapes, which would otherwise show twice there.
    if (restore.clear() == CameraClearFlags::SolidColor) {
        // Must follow the pass above, which still reads the shapes from this target.
        const engine::Graphics::TargetScope active{engine::RenderTarget(target)};
        engine::Graphics::Clear(false, true, clear);
    }

    m_material->SetTexture("_SourceTex1", m_backup_render_texture);
    const auto layOver = std::make_shared<engine::CommandBuffer>();
    layOver->Blit(nullptr, target, m_material, kLayOver);
    // The volume layer is taken out so that the shapes are not drawn a second time by the camera
    // itself.
    camera.setCullingMask(restore.mask() & ~RenderLayers::Mask(kVolumeLayer));
    camera.setClearFlags(CameraClearFlags::Nothing);
    // Attached only now, because during the first render the backup did not yet hold this frame's
    // shapes.
    restore.Attach(layOver);
    camera_final_rendered = true;
    camera.Render();
}

// The copy is made before initObject, so the shape's keyword lands on this object's material and
// not on the shared one. Without a renderer or a material, m_material stays null and the later
// steps skip their work.
void VolumeTransparentObject::Awake() {
    if (const Handle<engine::Renderer> renderer = node()->GetComponent<engine::MeshRenderer>();
        renderer && renderer->sharedMaterial()) {
        m_material = engine::Create<engine::Material>(renderer->sharedMaterial());
        renderer->setSharedMaterial(m_material);
    }
    initObject();
}

void VolumeTransparentObject::LateUpdate() {
    const Handle<MainSceneRTCamera> main = MainSceneRTCamera::instance();
    // Without a main scene camera lateUpdateObject is skipped too, so the material keeps its last
    // values.
    if (!main || !main->sceneCamera())
        return;
    if (m_material) {
        const Mat4 p = main->sceneCamera()->projectionMatrix();
        // Column-major: p[c][r] is the element in row r and column c.
        m_material->SetVector("_ProjInfo",
                              {-2 / p[0][0], -2 / p[1][1], (1 - p[0][2]) / p[0][0], (1 + p[1][2]) / p[1][1]});
    }
    lateUpdateObject();
}

// Both shapes call this from lateUpdateObject, so a changed field reaches the material at the next
// LateUpdate.
void VolumeTransparentObject::SetShape() {
    if (!m_material)
        return;
    m_material->SetFloat("_Radius", m_radius);
    m_material->SetVector("_VTParams",
                          {m_alpha_curve_param0, m_alpha_curve_param1, m_alpha_curve_param2, m_alpha_exponent});
}

void VolumeTransparentObjectSphere::initObject() {
    if (m_material)
        m_material->EnableKeyword("_KEYWORDVTSHAPE_SPHERE");
}

void VolumeTransparentObjectCube::initObject() {
    if (m_material)
        m_material->EnableKeyword("_KEYWORDVTSHAPE_CUBE");
}
