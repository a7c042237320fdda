#pragma once

#include "render/DrivenRender.h"

namespace engine {
class ComputeBuffer;
class ComputeShader;
} // namespace engine

/// Order-independent transparency: the fragments of the registered objects are collected in per-pixel lists, then
/// sorted and blended over the scene. Their materials include shaders/oit/append.glsl.
///
/// It is set up once it can have its three programs. Until then the objects are blended in the order drawn.
class OITManager : public engine::Component {
public:
    enum class RenderStage { None, Shadow };

    /// The room in the node pool, which all pixels share. Fragments beyond it are dropped.
    static constexpr int _AvgPixelNodeCountPerPixel = 3;

    /// Makes the manager when there is none.
    static Handle<OITManager> instance();
    /// Puts the node itself, not its children, on the see-through layer. Always true.
    static bool TryAddTransparentGameObject(const Handle<Node>& object);
    /// Puts a registered node on layer 0.
    static void RemoveGameObject(const Handle<Node>& object);
    static void Shutdown();

    bool hasObjectsToDraw() const;
    /// Draws over `sceneRT`, or over the screen when it is none.
    void Render(const DRRenderParams& params, const Handle<engine::RenderTexture>& sceneRT);
    /// Releases the buffers when no object is registered.
    void GarbageCollection();
    void RenderCameraShadow();
    RenderStage renderStage() const { return _RenderStage; }
    /// The cameras of the shadow passes, as found at set-up.
    const std::vector<Handle<engine::Camera>>& shadowMapCameras() const { return _ShadowMapCameras; }
    const Handle<engine::Camera>& screenShadowCamera() const { return _ScreenShadowCamera; }
    /// Of the last render.
    glm::ivec2 screenSize() const { return _ScreenSize; }

    /// Taken from the basic resource bundle when they are none.
    Handle<engine::ComputeShader> clearShader;
    Handle<engine::Shader> blendColorsShader;
    Handle<engine::Shader> earlyDepthShader;
    bool testSkipRenderShadow = false;

private:
    void Awake() override { CheckInitialize(); }
    void OnEnable() override { CheckInitialize(); }
    void Start() override { CheckInitialize(); }
    void OnDisable() override { Uninitialize(); }
    void OnDestroy() override { Uninitialize(); }

    void CheckInitialize();
    void FindShadowCameras();
    void Uninitialize();
    void ReleaseBuffers();
    bool CheckResources(int pixelCount);
    void BeginLists(glm::ivec2 size);
    void DrawPasses() const;

    std::vector<Handle<Node>> _TransparentGOs;
    bool _Initialized = false;
    Owned<engine::ComputeBuffer> _LeadPixelNodeTableBuffer;
    Owned<engine::ComputeBuffer> _PixelNodePoolBuffer;
    Owned<engine::ComputeBuffer> _PixelNodePoolLastAddrBuffer;
    Handle<engine::Camera> _OITCamera;
    int _ClearLeadPixelNodeTableKernelId = -1;
    int _FrameStamp = 0;
    glm::ivec2 _ScreenSize{0};
    RenderStage _RenderStage = RenderStage::None;
    std::vector<Handle<engine::Camera>> _ShadowMapCameras;
    Handle<engine::Camera> _ScreenShadowCamera;
};

/// Keeps its node registered with the transparency manager until it is destroyed.
class OITProxy : public engine::Component {
private:
    void OnEnable() override { Register(); }
    void Start() override { Register(); }
    void OnDestroy() override;
    void Register();

    bool _AddedToOITManager = false;
};
