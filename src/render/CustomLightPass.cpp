/*
 * Makes a generator a step of the render driver: joining registers it under its priority, then
 * takes the node's camera. From then on ViewCamera sets that camera up for a view and RenderSeries
 * draws with it by hand. The camera component is kept disabled, so that the engine does not render
 * it by itself as well.
 */
#include "render/CustomLightPass.h"

#include "engine/graphics/Material.h"
#include "engine/scene/Node.h"
#include "render/PlatformRenderDriver.h"

using engine::Camera, engine::CameraClearFlags;

int CustomLightPass::RatioDivisor(int ratio, const char* badRatio) {
    // Ratio 2 gives 1 << 2 = 4; the check also keeps negative values out of the shift.
    if (ratio >= 0 && ratio <= 2)
        return 1 << ratio;
    Log::Error("{}", badRatio);
    return 1;
}

void CustomLightPass::initGenerator() {
    m_camera = node()->GetComponent<Camera>();
    if (!m_camera)
        return;
    m_camera->setEnabled(false);
    CreateMaterials();
}

void CustomLightPass::updateGenerator(const LightingFrame& /*frame*/) {
    if (m_camera)
        m_camera->setEnabled(false);
}

Camera& CustomLightPass::ViewCamera(const DRRenderParams& params, const Color& background) const {
    Camera& camera = Require(m_camera, "A lighting pass's camera");
    params.deployParamsToCamera(camera);
    camera.setEnabled(false);
    camera.setClearFlags(CameraClearFlags::SolidColor);
    camera.setBackgroundColor(background);
    camera.setDepth(0);
    return camera;
}

// Call ViewCamera first: it makes sure of the camera and sets the clear for the first render.
void CustomLightPass::RenderSeries(const Notices& notices, std::span<const Owned<engine::Material>> materials) const {
    for (const Owned<engine::Material>& material : materials) {
        m_camera->SetReplacementShader(material->shader(), notices.tag);
        CustomLightManager::sendEventCameraRenderNotify(m_camera, notices.before, notices.tag,
                                                        material->GetTag(notices.tag), &material == &materials.back());
        m_camera->Render();
        CustomLightManager::sendEventCameraRenderNotify(m_camera, notices.after);
        // The later materials draw over the first one's picture.
        m_camera->setClearFlags(CameraClearFlags::Nothing);
    }
}

void CustomLightPass::OnEnable() {
    if (m_registration == Registration::WhileEnabled)
        JoinDriver();
}

void CustomLightPass::Start() {
    if (m_start_log)
        Log::Write(Log::Level::Info, m_start_log);
    youCanRegisterAtThisTime();
    JoinDriver();
}

void CustomLightPass::OnDisable() {
    if (m_registration != Registration::WhileEnabled)
        return;
    // Emptied even when the driver is gone, so that the next OnEnable joins again.
    const std::optional<int> priority = std::exchange(m_registered_priority, std::nullopt);
    if (const Handle<PlatformRenderDriver> driver = PlatformRenderDriver::instance(); driver && priority)
        driver->unregisterDrivenRender(*priority);
}

void CustomLightPass::JoinDriver() {
    // A WhileEnabled pass that joined in OnEnable stops here when Start calls; after a disable it
    // joins again, and initGenerator runs anew.
    if (m_registered_priority)
        return;
    m_registered_priority = renderPriority();
    PlatformRenderDriver::getInstance()->registerDrivenRender(*m_registered_priority, this);
    initGenerator();
}
