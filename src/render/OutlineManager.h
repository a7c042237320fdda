#pragma once

#include "core/SettingFields.h"
#include "render/DrivenRender.h"

namespace engine {
class Shader;
}

/// Renders the objects of layer 0 with `depthShader` into a single-channel float texture of the render camera's
/// target size, the depth input of outlines. It runs before the main scene and only for a view that draws into a
/// texture. The texture is shared by every outline step and held by handle: a shutdown that destroys it, or a
/// resize, has it made again at the next pass.
class OutlineManager : public DrivenRender, public engine::CameraHooks {
public:
    static constexpr int kPriority = -7100;
    /// None: its shader comes from the system.
    static const SettingFields<OutlineManager>& settingFields();

    /// Nothing sets it.
    static Handle<OutlineManager> instance();
    /// The depth of the last pass; empty before the first.
    static Handle<engine::RenderTexture> depthTexture();

    void Initialize();
    void Shutdown();
    /// Keeps the depth texture at the size of the view's target; false when the view has no target or no texture.
    bool CheckRTSize(const DRRenderParams& renderParams);

    bool DRRenderEnabled() const override { return true; }
    void DRMultipleRender(const DRRenderParams& renderParams) override;

    /// At first the outline-depth shader of the system.
    Handle<engine::Shader> depthShader;
    bool _Initialized = false;
    Handle<engine::Camera> _RenderCamera;

private:
    void Start() override { Initialize(); }
    void OnEnable() override { Initialize(); }
    void OnDisable() override { Shutdown(); }
    void OnDestroy() override { Shutdown(); }
    void OnRenderImage(Handle<engine::RenderTexture> source, Handle<engine::RenderTexture> destination) override;
};
