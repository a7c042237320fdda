/*
 * Renders the default layer into a shared depth texture as one step of the platform render driver.
 * Initialize prepares a disabled camera and registers the step; the driver then calls
 * DRMultipleRender, which fits the texture to the view's target before drawing. Shutdown takes the
 * step out again but leaves the texture in place.
 */
#include "render/OutlineManager.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Shader.h"
#include "engine/scene/Node.h"
#include "render/PlatformRenderDriver.h"
#include "render/RenderLayers.h"
#include "render/RenderSupport.h"

namespace {

constexpr const char* kDepthShader = "Corvanta/OutlineDepth";

struct OutlineState {
    Handle<OutlineManager> _Instance;
    Owned<engine::RenderTexture> _DepthRT;
};

} // namespace

const SettingFields<OutlineManager>& OutlineManager::settingFields() {
    // Allocated once and never deleted, so the reference stays valid even while other statics are
    // being destroyed at exit.
    static const auto& kFields = *new SettingFields<OutlineManager>();
    return kFields;
}

Handle<OutlineManager> OutlineManager::instance() {
    return Global<OutlineState>()._Instance;
}

Handle<engine::RenderTexture> OutlineManager::depthTexture() {
    return Global<OutlineState>()._DepthRT;
}

void OutlineManager::Initialize() {
    if (_Initialized)
        return;
    if (!_RenderCamera)
        _RenderCamera = node()->GetOrAddComponent<engine::Camera>();
    _RenderCamera->setEnabled(false);
    if (!depthShader)
        depthShader = engine::Shader::Find(kDepthShader);
    // Without a driver the flag stays false, so the next OnEnable or Start tries again.
    if (const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance()) {
        driver->registerDrivenRender(kPriority, this);
        _Initialized = true;
    }
}

void OutlineManager::Shutdown() {
    _Initialized = false;
    if (const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance())
        driver->unregisterDrivenRender(kPriority);
}

bool OutlineManager::CheckRTSize(const DRRenderParams& renderParams) {
    const Handle<engine::RenderTexture> target = renderParams.renderCamera()->targetTexture();
    if (!target)
        return false;
    Owned<engine::RenderTexture>& depth = Global<OutlineState>()._DepthRT;
    const engine::RenderTextureDesc desc{.width = target->width(),
                                         .height = target->height(),
                                         .depthBits = 24,
                                         .format = engine::TextureFormat::RFloat,
                                         .filterMode = engine::FilterMode::Point,
                                         .wrapMode = engine::TextureWrapMode::Clamp};
    // EnsureTexture returns true only when it has just made a texture, so creation is checked once
    // per texture and not every frame. A failed one is dropped, which makes this pass return false
    // and the next pass try again.
    if (RenderSupport::EnsureTexture(depth, desc) && !depth->IsCreated()) {
        depth.Reset();
        RenderSupport::ShowMemoryError();
    }
    return static_cast<bool>(depth);
}

void OutlineManager::DRMultipleRender(const DRRenderParams& renderParams) {
    if (!_Initialized || !_RenderCamera || !CheckRTSize(renderParams))
        return;
    engine::Camera& camera = *_RenderCamera;
    // Comes first because the settings below replace parts of what the view puts on the camera.
    renderParams.deployParamsToCamera(camera);
    camera.setEnabled(false);
    // The view's background colour would read as a distance: where nothing is drawn the depth is 0.
    camera.setBackgroundColor(Color(0));
    camera.setCullingMask(RenderLayers::Mask(RenderLayers::kDefault));
    camera.setTargetTexture(depthTexture());
    camera.RenderWithShader(depthShader, "");
}

void OutlineManager::OnRenderImage(Handle<engine::RenderTexture> source, Handle<engine::RenderTexture> destination) {
    // Passes the image on unchanged; without this copy the destination would not be written here.
    engine::Graphics::Blit(source, destination);
}
