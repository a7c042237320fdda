/*
 * Renders a second camera into a texture in every late update and lays that texture over the main
 * camera's picture. ShowShared retires the instance in a global slot and puts a new one there;
 * Initialize then sizes the texture and the overlay mesh and sets up a camera that stays disabled.
 * LateUpdate clears the texture and renders that camera by hand, and OnCameraPostRender draws the
 * result once the main camera has finished. Awake registers the observer this last step depends
 * on, and OnDestroy removes it.
 */
#include "states/AvatarViewport.h"

#include "content/assets/BasicResourceBundle.h"
#include "core/EngineHelper.h"
#include "engine/base/Global.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/Shader.h"
#include "render/PlatformRenderDriver.h"
#include "render/RenderLayers.h"
#include "states/camera/CameraAnimationAdjuster.h"

namespace SdkApp {
namespace {

constexpr std::string_view kNodeName = "__AvatarViewport_";
constexpr int kNodeLayer = 1;
constexpr int kViewedLayer = 0;

struct SharedViewport {
    Handle<AvatarViewport> viewport;
};

// The bundle decides alone when there is one: a name it lacks is not looked up in the engine
// afterwards.
Handle<engine::Shader> LoadShader(std::string_view name) {
    const Handle<BasicResourceBundle> bundle = BasicResourceBundle::instance();
    return bundle ? bundle->TryLoadShader(name) : engine::Shader::Find(name);
}

/// The texture's size in pixels and the rectangle's in fractions of the screen, for a rectangle of `size` fractions of
/// the screen's sides (or of the one that `baseAxis` names), on a screen of `screen` pixels whose main camera is
/// `camera` pixels.
struct Layout {
    glm::ivec2 texture;
    Vec2 drawn;
};

// With a base axis both fractions are of one side, so the other drawn fraction is converted by the
// main camera's aspect. Width with size 0.25 by 0.25 on a 1920 by 1080 screen and camera gives a
// 480 by 480 texture, drawn 0.25 wide and 1920 * 0.25 / 1080 = 0.444 high, again 480 pixels.
// Fractions of a pixel are cut off.
Layout LayOut(Vec2 size, AvatarViewport::BaseAxis baseAxis, Vec2 screen, Vec2 camera) {
    using enum AvatarViewport::BaseAxis;
    switch (baseAxis) {
    case Width: return {glm::ivec2(size * screen.x), {size.x, camera.x * size.y / camera.y}};
    case Height: return {glm::ivec2(size * screen.y), {camera.y * size.x / camera.x, size.y}};
    case None: break;
    }
    return {glm::ivec2(size * screen), size};
}

} // namespace

Handle<AvatarViewport> AvatarViewport::ShowShared(const Handle<AvatarEx>& /*avatarEx*/, float x, float y, float width,
                                                  float height, BaseAxis baseAxis) {
    // The exchange empties the slot before the old viewport is retired, so shared() no longer
    // returns it while the new one is being built.
    Handle<AvatarViewport>& shared = Global<SharedViewport>().viewport;
    if (const Handle<AvatarViewport> previous = std::exchange(shared, nullptr)) {
        // Destruction waits for the end of the frame; until then the old one must not draw.
        previous->setEnabled(false);
        engine::Destroy(previous->node());
    }
    const Handle<Node> node = Node::Create(std::string(kNodeName));
    node->setLayer(kNodeLayer);
    shared = node->AddComponent<AvatarViewport>();
    shared->Initialize(x, y, width, height, baseAxis);
    return shared;
}

Handle<AvatarViewport> AvatarViewport::shared() {
    return Global<SharedViewport>().viewport;
}

void AvatarViewport::Awake() {
    engine::Camera::AddObserver(this);
}

// Can run again on the same object: the texture is replaced only when its size changes, the camera
// is made once and an overlay material already set is kept, while the mesh is always rebuilt.
// Without a main camera the screen's size stands in for the camera's.
void AvatarViewport::Initialize(float x, float y, float width, float height, BaseAxis baseAxis) {
    const Vec2 screen(engine::Screen::width(), engine::Screen::height());
    const Handle<engine::Camera> reference = GetMainCamera();
    const Vec2 camera = reference ? Vec2(reference->pixelWidth(), reference->pixelHeight()) : screen;
    const Layout layout = LayOut({width, height}, baseAxis, screen, camera);

    if (!_RT || _RT->width() != layout.texture.x || _RT->height() != layout.texture.y) {
        _RT = engine::Create<engine::RenderTexture>(
            engine::RenderTextureDesc{.width = layout.texture.x, .height = layout.texture.y, .depthBits = 24});
    }
    _ScreenOverlayMesh = EngineHelper::CreateScreenOverlayMesh(x, y, layout.drawn.x, layout.drawn.y);

    if (!_ViewportCamera) {
        _ViewportCamera = node()->AddComponent<engine::Camera>();
        // It renders only when told to, in the late update.
        _ViewportCamera->setEnabled(false);
        // The camera clears depth alone, so the colour left in the texture is LateUpdate's to
        // wipe.
        _ViewportCamera->setClearFlags(engine::CameraClearFlags::Depth);
        // With the backdrop, which stays out of mirrors on a layer of its own.
        _ViewportCamera->setCullingMask(RenderLayers::Mask(kViewedLayer) |
                                        RenderLayers::Mask(RenderLayers::kSubsurface) |
                                        RenderLayers::Mask(RenderLayers::kUnmirrored));
        _ViewportCamera->setDepth(0);
        _ViewportCamera->setNearClipPlane(0.1f);
        _ViewportCamera->setFarClipPlane(10);
    }
    // Set on every call, since the texture may have just been replaced under an existing camera.
    _ViewportCamera->setTargetTexture(_RT);
    if (!_ScreenOverlayMat)
        SetOverlayMaterial(nullptr);
}

// The camera is a component of this node, so moving the node moves the view. The clip is not
// played; only its final position, rotation and field of view are taken.
void AvatarViewport::SetCameraClip(std::string_view clipName) {
    const Handle<CameraAnimationAdjuster> adjuster = SceneCameraAdjuster();
    const CameraAnimationAdjuster::ClipInfo* clip = adjuster ? adjuster->FindClipAdjustInfo(clipName) : nullptr;
    if (!_ViewportCamera || !clip)
        return;
    node()->setLocalPosition(clip->endPosition);
    node()->setLocalRotation(clip->endRotation);
    _ViewportCamera->setFieldOfView(clip->endFOV);
}

// The default material is made on first need and then kept, so going back to it builds nothing
// new.
void AvatarViewport::SetOverlayMaterial(Handle<engine::Material> material) {
    if (!material) {
        if (!m_defaultOverlayMat)
            m_defaultOverlayMat = engine::Create<engine::Material>(LoadShader("ZIZ/Overlay/AvatarPreviewViewport"));
        material = m_defaultOverlayMat;
    }
    _ScreenOverlayMat = material;
}

void AvatarViewport::LateUpdate() {
    if (!_ViewportCamera)
        return;
    if (!_ClearColorMat) {
        _ClearColorMat = engine::Create<engine::Material>(LoadShader("ZIZ/Util/ClearWithColor"));
        _ClearColorMat->SetColor("clearColor", Color(0));
    }
    // Must come before Render: without it the last frame's colours would remain wherever the
    // camera draws nothing.
    EngineHelper::DrawScreenQuadToRenderTexture(_RT, _ClearColorMat);
    _ViewportCamera->Render();
}

void AvatarViewport::OnCameraPostRender(Handle<engine::Camera> camera) {
    const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance();
    // Observers may hear of other cameras too; the comparison lets the overlay be drawn only after
    // the main one.
    if (!driver || camera != driver->peekMainCamera() || !_ScreenOverlayMat || !_RT)
        return;
    // Bound anew for each draw, because both the material and the texture can be exchanged between
    // frames.
    _ScreenOverlayMat->SetTexture("_MainTex", _RT);
    engine::Graphics::DrawMeshNow(_ScreenOverlayMesh, Mat4(1), _ScreenOverlayMat, 0);
}

void AvatarViewport::OnDestroy() {
    engine::Camera::RemoveObserver(this);
    // Destruction comes late, when ShowShared may already have put a successor into the slot;
    // clearing it without the comparison would lose the new viewport.
    if (Handle<AvatarViewport>& shared = Global<SharedViewport>().viewport; shared.get() == this)
        shared = nullptr;
    _RT.Reset();
    _ScreenOverlayMesh.Reset();
    _ClearColorMat.Reset();
    m_defaultOverlayMat.Reset();
}

} // namespace SdkApp
