#pragma once

#include "render/DrivenRender.h"

#include <optional>

class VolumeTransparentController;

/// The last render step: draws the visible scene, through the camera on its node, into the texture that the driver
/// presents. Post effects are components added to the same node after it.
class MainSceneRTCamera : public DrivenRender, public engine::CameraHooks {
public:
    /// Finds or makes the step, and registers it with the render driver.
    static void Initialize();
    /// Unregisters it and releases its textures; Initialize sets it up again.
    static void Shutdown();
    static Handle<MainSceneRTCamera> instance();

    /// Always disabled. Between frames it holds the last view, for others to copy.
    const Handle<engine::Camera>& sceneCamera() const { return _InternalCamera; }
    /// The driver camera's own target at set-up.
    const Handle<engine::RenderTexture>& mainRT() const { return _MainCameraRT; }
    /// False while the scene camera renders a part of the frame that is not the finished picture.
    bool frameRendered() const { return _RTUpdated; }
    /// Whether an image effect on `effect`'s node should work on this render of its camera: always, unless it sits on
    /// the scene camera and the frame is not rendered yet.
    static bool ShowsFinishedFrame(const engine::Component& effect);
    Handle<engine::RenderTexture> glowRT() const { return _GlowRT; }
    Handle<engine::RenderTexture> glowRTAssistor() const { return _GlowRTAssistor; }

    /// Draws the glow layer into the two glow textures, hidden by the G pass's depth. Needs a rendered frame.
    void RenderGlowScene();
    /// The handler draws into the glow textures after the glow layer, until it is removed or its subscriber is
    /// destroyed.
    void AddOnRenderGlow(const engine::AnyHandle& subscriber, Action handler);
    void RemoveOnRenderGlow(const engine::AnyHandle& subscriber);

    bool DRRenderEnabled() const override { return true; }
    void DRMultipleRender(const DRRenderParams& params) override;

    /// Half the distance between the eyes, and the depth, of the stereo interface camera.
    float screenUIPupillaryDistance = 0.036f;
    float mainUIZOffset = -500;
    bool renderGlowScene = false;

private:
    enum class SteroEye { None, Left, Right };

    void LateUpdate() override;
    void OnDestroy() override { ReleaseTextures(); }
    void OnPostRender() override;
    void OnRenderImage(Handle<engine::RenderTexture> source, Handle<engine::RenderTexture> destination) override;

    void SetUp();
    void ShutDown();
    void ReleaseTextures();
    void CheckRTSize(const DRRenderParams& params);
    void DrawMainInterface(engine::Camera& camera, const Handle<engine::RenderTexture>& destination) const;
    void DrawWorldOverlay(const Handle<engine::RenderTexture>& destination);

    bool _Initialized = false;
    bool _RTUpdated = false;
    Handle<engine::Camera> _InternalCamera;
    Handle<engine::Camera> _MainCamera;
    Handle<engine::RenderTexture> _MainCameraRT;
    /// The controller on this node at set-up, if any; gone, the scene renders once.
    Handle<VolumeTransparentController> m_volume_transparent_controller;
    Owned<engine::RenderTexture> _RT;
    Owned<engine::RenderTexture> _GlowRT;
    Owned<engine::RenderTexture> _GlowRTAssistor;
    Owned<Node> _VRWorldOverlayCamera;
    Owned<Node> _GlowSceneCamera;
    SteroEye _CurSteroMainUIEye = SteroEye::None;
    float _VREyeConverageAngle = 0;
    /// The view whose see-through objects are still to be drawn.
    std::optional<DRRenderParams> _PendingTransparency;
    std::vector<std::pair<engine::AnyHandle, Action>> _OnRenderGlow;
};
