/*
 * Runs a table of render steps from the camera's post-render hook and then copies the final
 * texture out. getInstance finds or builds the driver and initializes it, which saves the camera's
 * clear flags and culling mask before blanking them; MakeParams gives the saved values to the
 * steps. Registering and unregistering count their changes to the table, which lets RunSteps
 * notice one made during its walk.
 */
#include "render/PlatformRenderDriver.h"

#include "avatar/BoneHashNameHelper.h"
#include "engine/graphics/Graphics.h"
#include "engine/scene/Node.h"
#include "render/InterfaceCameras.h"
#include "render/LastFrameSceneRT.h"
#include "render/RenderSupport.h"
#include "ui/TipCriticalErrorWindow.h"

using engine::Camera, engine::CameraClearFlags;

namespace {

struct DriverState {
    Handle<PlatformRenderDriver> sm_instance;
};

Handle<PlatformRenderDriver> CreateDriver() {
    const Handle<Node> node = RenderSupport::FindOrCreateNode("PlatformRenderDriver");
    if (!node->GetComponent<Camera>()) {
        node->setTag("MainCamera");
        Camera& camera = *node->AddComponent<Camera>();
        camera.setNearClipPlane(0.001f);
        camera.setFarClipPlane(20);
        camera.setOrthographic(false);
        camera.setFieldOfView(60);
        camera.setClearFlags(CameraClearFlags::Nothing);
        camera.setCullingMask(0);
        camera.setDepth(-1000);
    }
    // The camera has to be on the node before this, because Initialize looks it up and, once it
    // has run without finding one, does not look again.
    return node->AddComponent<PlatformRenderDriver>();
}

void RunStep(DrivenRender& step, const DRRenderParams& params) {
    // Read once before the updates, so a step that switches itself on or off in an update still
    // draws, or does not draw, as it began the frame. The updates run either way.
    const bool draws = step.DRRenderEnabled();
    step.DROneOffUpdate(params);
    if (draws)
        step.DROneOffRender(params);
    step.DRMultipleUpdate(params);
    if (draws)
        step.DRMultipleRender(params);
}

} // namespace

Handle<PlatformRenderDriver> PlatformRenderDriver::getInstance() {
    Handle<PlatformRenderDriver>& driver = Global<DriverState>().sm_instance;
    if (!driver) {
        BoneHashNameHelper::Init();
        driver = Node::FindComponentInScene<PlatformRenderDriver>();
        if (!driver)
            driver = CreateDriver();
        driver->Initialize();
    }
    return driver;
}

Handle<PlatformRenderDriver> PlatformRenderDriver::instance() {
    return Global<DriverState>().sm_instance;
}

void PlatformRenderDriver::Initialize() {
    // Both Awake and getInstance call this. A second run would save the blanked values, Nothing
    // and 0, as if they were the camera's own.
    if (std::exchange(m_had_initialized, true))
        return;
    m_external_final_RT = {};
    m_main_camera = node()->GetComponent<Camera>();
    if (!m_main_camera) {
        Log::Error("Process drive camera was't existed!");
        return;
    }
    m_clear_flags = m_main_camera->clearFlags();
    m_culling_mask = m_main_camera->cullingMask();
    m_main_camera->setClearFlags(CameraClearFlags::Nothing);
    m_main_camera->setCullingMask(0);
}

void PlatformRenderDriver::OnDestroy() {
    if (m_main_camera) {
        m_main_camera->setClearFlags(m_clear_flags);
        m_main_camera->setCullingMask(m_culling_mask);
    }
    LastFrameSceneRT::instance().Destroy();
}

void PlatformRenderDriver::registerDrivenRender(int priority, Handle<DrivenRender> step) {
    // An entry whose step has been destroyed counts as free and is overwritten. A live step holds
    // its priority even while disabled, and registering that same step twice is refused as well.
    if (const auto taken = m_driven_renders.find(priority); taken != m_driven_renders.end() && taken->second) {
        Log::Error("DrivenRender with priority({}) was existed, register failed!", priority);
        return;
    }
    m_driven_renders[priority] = step;
    ++m_table_changes;
}

void PlatformRenderDriver::unregisterDrivenRender(int priority) {
    if (m_driven_renders.erase(priority) > 0)
        ++m_table_changes;
}

// From here on OnPostRender no longer runs the steps and only presents. With its local pose reset,
// the main camera follows its parent exactly.
void PlatformRenderDriver::SetSteroMode() {
    m_platform_type = EPT_StreamVR;
    m_main_camera->node()->setLocalPosition(Vec3(0));
    m_main_camera->node()->setLocalRotation(engine::kNoRotation);
    for (const Handle<Camera>& camera : {InterfaceCameras::MainUICamera(), InterfaceCameras::WorldUICamera()}) {
        if (camera)
            camera->setEnabled(false);
    }
}

void PlatformRenderDriver::OnPostRender() {
    if (_PauseRender)
        return;
    if (m_platform_type != EPT_StreamVR) {
        try {
            RunSteps();
        } catch (...) {
            Log::Exception("PlatformRenderDriver.OnPostRender");
            TipCriticalErrorWindow::ShowCurrentError("MemoryError",
                                                     TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
        }
    }
    engine::Graphics::Blit(m_external_final_RT, nullptr);
}

DRRenderParams PlatformRenderDriver::MakeParams() const {
    DRRenderParams params(m_main_camera);
    // The saved values are used because the camera's own were blanked in Initialize.
    params.setCameraClearFlags(m_clear_flags);
    params.setCameraCullingMask(m_culling_mask);
    params.setViewLocalPosition(m_main_camera->node()->localPosition());
    params.setViewLocalRotation(m_main_camera->node()->localRotation());
    params.setViewFOV(m_main_camera->fieldOfView());
    params.setVREyeConverageAngle(m_VR_eye_converage_angle);
    return params;
}

void PlatformRenderDriver::RunSteps() {
    const DRRenderParams params = MakeParams();
    // A count is compared and not the size of the table, since removing one step and adding
    // another leaves the size the same.
    const unsigned changes = m_table_changes;
    for (const auto& [priority, step] : m_driven_renders) {
        // Steps that are disabled or gone are skipped but keep their entry in the table.
        if (step && step->isActiveAndEnabled())
            RunStep(*step, params);
        // Tested before the walk moves on, because a change may have erased the entry that it stands on.
        if (m_table_changes != changes)
            throw engine::InvalidOperationError("The render steps were changed while they ran");
    }
}
