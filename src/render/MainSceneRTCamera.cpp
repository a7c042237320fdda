/*
 * Renders the scene into `_RT` once the driver calls DRMultipleRender for a view, and finishes the
 * picture in the camera's own hooks. During that render OnPostRender adds the see-through objects,
 * then OnRenderImage stores or restores the last frame and draws the interface on top.
 * `_RTUpdated` tells the hooks whether the current render is the finished picture, and
 * `_PendingTransparency` carries the view to them. Initialize must come first, as the update and
 * the render do nothing before it. RenderGlowScene runs apart from this path and needs `_RT` to
 * exist.
 */
#include "render/MainSceneRTCamera.h"

#include "core/EngineHelper.h"
#include "engine/graphics/Graphics.h"
#include "engine/scene/Node.h"
#include "render/CustomLightManager.h"
#include "render/InterfaceCameras.h"
#include "render/LastFrameSceneRT.h"
#include "render/OITManager.h"
#include "render/PlatformRenderDriver.h"
#include "render/RenderLayers.h"
#include "render/RenderSupport.h"
#include "render/ScreenBackground.h"
#include "render/VolumeTransparency.h"

using engine::Camera, engine::RenderTexture;
namespace Graphics = engine::Graphics;

namespace {

// The step is registered and unregistered under this same value, so both calls must use it.
constexpr int kPriority = -5000;

struct MainSceneState {
    Handle<MainSceneRTCamera> _Instance;
};

} // namespace

void MainSceneRTCamera::Initialize() {
    Handle<MainSceneRTCamera>& step = Global<MainSceneState>()._Instance;
    // A step that already exists in the scene is taken over before a new node is considered.
    if (!step)
        step = Node::FindComponentInScene<MainSceneRTCamera>();
    if (!step) {
        const Handle<Node> node = RenderSupport::FindOrCreateNode("MainSceneRTCamera");
        // SetUp requires a camera on the node, and a node that was found rather than made may
        // already have one.
        node->GetOrAddComponent<Camera>();
        step = node->AddComponent<MainSceneRTCamera>();
    }
    step->SetUp();
}

void MainSceneRTCamera::Shutdown() {
    if (const Handle<MainSceneRTCamera> step = instance())
        step->ShutDown();
}

Handle<MainSceneRTCamera> MainSceneRTCamera::instance() {
    return Global<MainSceneState>()._Instance;
}

bool MainSceneRTCamera::ShowsFinishedFrame(const engine::Component& effect) {
    const Handle<MainSceneRTCamera> step = instance();
    return !step || step->node() != effect.node() || step->_RTUpdated;
}

void MainSceneRTCamera::SetUp() {
    // Calling Initialize again registers nothing twice; ShutDown lowers the flag so that a later
    // call sets up anew.
    if (std::exchange(_Initialized, true))
        return;
    PlatformRenderDriver& driver = *PlatformRenderDriver::getInstance();
    driver.registerDrivenRender(kPriority, this);
    _MainCamera = driver.peekMainCamera();
    _InternalCamera = node()->GetComponent<Camera>();
    Require(_InternalCamera, "The scene camera").setEnabled(false);
    m_volume_transparent_controller = node()->GetComponent<VolumeTransparentController>();
    // Remembered so that ShutDown can give the main camera its target back. The driver must have a
    // main camera by now.
    _MainCameraRT = _MainCamera->targetTexture();
}

void MainSceneRTCamera::ShutDown() {
    _RTUpdated = false;
    _Initialized = false;
    // The driver and the main camera may be gone before this step, so both are checked.
    if (const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance())
        driver->unregisterDrivenRender(kPriority);
    if (_MainCamera)
        _MainCamera->setTargetTexture(_MainCameraRT);
    ReleaseTextures();
}

void MainSceneRTCamera::ReleaseTextures() {
    // The scene camera's target and the driver's final texture are handles, and empty with it.
    _RT.Reset();
    _GlowRT.Reset();
    _GlowRTAssistor.Reset();
}

void MainSceneRTCamera::LateUpdate() {
    if (!_Initialized)
        return;
    // An enabled camera would also be rendered by the engine, on top of the renders that the
    // driver asks for.
    if (_InternalCamera)
        _InternalCamera->setEnabled(false);
    // The world interface is seen from the main camera's place, except in stereo, where its camera
    // is left alone.
    if (const Handle<Camera> world = InterfaceCameras::WorldUICamera();
        world && _MainCamera && !InterfaceCameras::IsVREnabled()) {
        world->node()->setLocalPosition(_MainCamera->node()->localPosition());
        world->node()->setLocalRotation(_MainCamera->node()->localRotation());
    }
}

void MainSceneRTCamera::CheckRTSize(const DRRenderParams& params) {
    // The glow textures take their size from `_RT`, so they are dropped when it is made anew, and
    // RenderGlowScene makes them again on its next call.
    if (!RenderSupport::EnsureTexture(_RT, {.width = params.getViewWidth(),
                                            .height = params.getViewHeight(),
                                            .depthBits = 24,
                                            .samples = CustomLightManager::getGlobalAntiAliasing()}))
        return;
    _GlowRT.Reset();
    _GlowRTAssistor.Reset();
    if (!_RT->IsCreated())
        Log::Error("RenderTexture failed.");
}

void MainSceneRTCamera::DRMultipleRender(const DRRenderParams& params) {
    if (!_Initialized)
        return;
    // Any view type other than the two eyes counts as a single view.
    _CurSteroMainUIEye = params.m_view_type == EPVT_LeftEyeView    ? SteroEye::Left
                         : params.m_view_type == EPVT_RightEyeView ? SteroEye::Right
                                                                   : SteroEye::None;
    _VREyeConverageAngle = params.getVREyeConverageAngle();
    CheckRTSize(params);

    Camera& camera = Require(_InternalCamera, "The scene camera");
    // The view's parameters go in first, since the lines below replace some of what they set.
    params.deployParamsToCamera(camera);
    camera.setEnabled(false);
    camera.setDepth(0);
    camera.setTargetTexture(_RT);
    PlatformRenderDriver::getInstance()->setExternalFinalRT(_RT);
    if (_CurSteroMainUIEye != SteroEye::None)
        ScreenBackground::SetVREye(_CurSteroMainUIEye == SteroEye::Left);

    // The view's mask holds the see-through layer for the sake of the shadow passes; here it would be drawn twice.
    if (OITManager::instance()->hasObjectsToDraw())
        camera.setCullingMask(params.getCameraCullingMask() & ~RenderLayers::Mask(RenderLayers::kOrderIndependent));
    // Has to be set before the render, because OnPostRender picks it up while the camera is
    // rendering.
    _PendingTransparency = params;
    // A usable controller runs the renders itself and is handed the flag. Otherwise one render
    // makes the whole picture, so the flag is raised before it, in time for the hooks.
    if (m_volume_transparent_controller && m_volume_transparent_controller->isAvalid()) {
        m_volume_transparent_controller->volumeTransparentRenderFlow(_InternalCamera, _RTUpdated);
    } else {
        _RTUpdated = true;
        // The backdrop is the same from frame to frame: it is copied in rather than drawn.
        const ScreenBackground::Copied backdrop(camera, _RT);
        camera.Render();
    }
    // Puts back the see-through layer that may have been taken out above, so that whoever copies
    // this camera between frames gets the view's full mask.
    camera.setCullingMask(params.getCameraCullingMask());
}

// Ahead of the image hooks, so that hair and the like are in the stored frame and under the post effects.
void MainSceneRTCamera::OnPostRender() {
    if (!_RTUpdated)
        return;
    // Taking the view out draws its objects only once, however many times the camera renders.
    // Renders of an unfinished picture have returned above and leave it waiting.
    if (const std::optional<DRRenderParams> view = std::exchange(_PendingTransparency, std::nullopt))
        OITManager::instance()->Render(*view, _RT);
}

void MainSceneRTCamera::OnRenderImage(Handle<RenderTexture> source, Handle<RenderTexture> destination) {
    // A single view shares the first slot with the left eye. This comes before the copy to
    // `destination`, because during a pause it overwrites `source` with the stored frame.
    if (_RTUpdated)
        LastFrameSceneRT::instance().StoreOrBackRT(source, _CurSteroMainUIEye != SteroEye::Right);
    Graphics::Blit(source, destination);
    if (!_RTUpdated)
        return;

    if (const Handle<Camera> main = InterfaceCameras::MainUICamera())
        DrawMainInterface(*main, destination);
    if (const Handle<Camera> world = InterfaceCameras::WorldUICamera(); world && !world->enabled())
        DrawWorldOverlay(destination);
}

void MainSceneRTCamera::DrawMainInterface(Camera& camera, const Handle<RenderTexture>& destination) const {
    // An enabled camera is drawn by the engine itself, so it is only set up here: clearing just
    // the depth keeps the scene's colours behind the interface.
    if (camera.enabled()) {
        camera.setClearFlags(engine::CameraClearFlags::Depth);
        camera.setCullingMask(RenderLayers::Mask(RenderLayers::kMainInterface));
        return;
    }
    if (_CurSteroMainUIEye != SteroEye::None) {
        Node& eye = *camera.node();
        // Divided by the parent's scale, which the local position is multiplied by again: at a
        // scale of 0.01 the offset is 3.6, which comes out as 0.036. The scale must not be zero.
        const float offset = screenUIPupillaryDistance / (eye.parent() ? eye.parent()->localScale().x : 1);
        eye.setLocalPosition({_CurSteroMainUIEye == SteroEye::Left ? -offset : offset, 0, mainUIZOffset});
        eye.setLocalRotation(engine::AngleAxis(_VREyeConverageAngle, engine::kUp));
    }
    camera.setTargetTexture(destination);
    camera.setPixelRect(_InternalCamera->pixelRect());
    camera.Render();
}

void MainSceneRTCamera::DrawWorldOverlay(const Handle<RenderTexture>& destination) {
    EngineHelper::CopyGBufferDepthAndClearStencil(destination);
    RenderSupport::LayerCamera(_VRWorldOverlayCamera, "_VRWorldOverlayCamera", *_InternalCamera,
                               RenderLayers::kWorldOverlay, destination)
        .Render();
}

void MainSceneRTCamera::RenderGlowScene() {
    const RenderTexture& scene = Require(_RT, "The scene texture");
    RenderSupport::EnsureTexture(_GlowRT, {scene.width(), scene.height(), 24});
    RenderSupport::EnsureTexture(_GlowRTAssistor, {scene.width(), scene.height()});
    // The copied depth lets the scene hide the glow behind it, which is why the clear below
    // touches only the colour.
    EngineHelper::CopyGBufferDepthAndClearStencil(_GlowRT);

    // Both textures are drawn at once and share the depth of `_GlowRT`; the second one has none of
    // its own.
    const engine::RenderTarget targets({_GlowRT, _GlowRTAssistor}, _GlowRT);
    const Graphics::TargetScope active(targets);
    Graphics::Clear(false, true, Color(0));
    {
        // The keyword holds for this block only, so the handlers below draw without it.
        const RenderSupport::KeywordScope bloom("_KEYWORD_INNER_RenderBloom");
        Camera& camera = RenderSupport::LayerCamera(_GlowSceneCamera, "__MainSceneCameraRT_GlowSceneCamera",
                                                    *_InternalCamera, RenderLayers::kGlowScene, targets);
        camera.Render();
        camera.setTargetTexture(nullptr);
    }
    // Works on a copy, since a handler may add or remove subscriptions, which would upset a loop
    // over the list itself. The targets are still active here, so what the handlers draw lands in
    // the glow textures.
    const auto subscribers = _OnRenderGlow;
    for (const auto& [subscriber, handler] : subscribers) {
        if (subscriber)
            handler();
    }
}

void MainSceneRTCamera::AddOnRenderGlow(const engine::AnyHandle& subscriber, Action handler) {
    _OnRenderGlow.emplace_back(subscriber, std::move(handler));
}

void MainSceneRTCamera::RemoveOnRenderGlow(const engine::AnyHandle& subscriber) {
    // Removes all entries of the subscriber, which may have added several, and does nothing if it
    // has none.
    std::erase_if(_OnRenderGlow, [&](const auto& entry) { return entry.first == subscriber; });
}
