/*
 * Takes an avatar photo off screen over more than one frame. CaptureAsAvatarPhoto puts a capturer
 * on a node of its own, and Begin pauses the driver, locks the controller and sets up camera and
 * target. The camera's render hooks then complete the picture, and OnPostRender queues Finish,
 * which calls back and ends in Destory. Overlapping captures share one Captures record, whose
 * running count decides who restores the shared state.
 */
#include "host/ScreenCapturer.h"

#include "avatar/AvatarEx.h"
#include "avatar/animation/VNAnimator.h"
#include "core/MainThreadWork.h"
#include "engine/graphics/Shader.h"
#include "engine/scene/Node.h"
#include "render/CustomLightManager.h"
#include "render/MainSceneRTCamera.h"
#include "render/OITManager.h"
#include "render/PlatformRenderDriver.h"
#include "render/RenderLayers.h"
#include "render/ScreenPostprocess.h"
#include "shaping/AvatarFaceShape.h"
#include "states/IAppFramework.h"
#include "states/camera/CameraAnimationAdjuster.h"

namespace {

constexpr float kNextFrameSeconds = 0.001f;

/// Captures may overlap: the first one saves the controller's flag, and the last one gives everything back.
struct Captures {
    int started = 0;
    int running = 0;
    bool savedDepressResetState = false;
};

// Looks at the count when it runs, not when it was queued, so a capture begun in between keeps the
// driver paused.
void ResumeRendering() {
    if (const auto driver = PlatformRenderDriver::instance(); driver && Global<Captures>().running == 0)
        driver->setPauseRender(false);
}

} // namespace

void ScreenCapturer::CaptureAsAvatarPhoto(const Handle<AvatarEx>& avatar, const Ref<ADE::SkeletonDataEntity>& pose,
                                          bool useCurMainCameraPlacement, Callback callback) {
    Captures& captures = Global<Captures>();
    const Handle<Node> node = Node::Create(fmt::format("__ScreenCapture_Camera_{}", ++captures.started));
    const Handle<ScreenCapturer> capturer = node->AddComponent<ScreenCapturer>(avatar, std::move(callback));
    // Counted before Begin, which tests for 1, and before Destory, which subtracts.
    ++captures.running;
    try {
        if (capturer->Begin(pose, useCurMainCameraPlacement))
            return;
    } catch (...) {
        // The error goes to the caller instead of the callback, but the count, the lock and the
        // node are still given back.
        capturer->Destory();
        throw;
    }
    capturer->Finish(false);
}

bool ScreenCapturer::Begin(const Ref<ADE::SkeletonDataEntity>& pose, bool useCurMainCameraPlacement) {
    PlatformRenderDriver& driver = *PlatformRenderDriver::instance();
    driver.setPauseRender(true);

    const std::shared_ptr<IAppFramework> framework = IAppFramework::running();
    if (const auto controller = framework ? framework->cameraController() : nullptr) {
        // This capture is already counted, so 1 means no other is running and the flag is still
        // the controller's own. A second capture would read the false set below.
        if (Captures& captures = Global<Captures>(); captures.running == 1)
            captures.savedDepressResetState = controller->depressResetState();
        controller->setDepressResetState(false);
        controller->IncLockCount();
        m_lockedController = controller;
    }

    m_camera = node()->AddComponent<engine::Camera>();
    m_camera->CopyFrom(*MainSceneRTCamera::instance()->sceneCamera());
    node()->AddComponent<ScreenPostprocessSmoothEdges>();
    const engine::RenderTexture& screen = *driver.externalFinalRT();
    m_target = engine::RenderTexture::GetTemporary(
        {.width = screen.width(), .height = screen.height(), .depthBits = 32, .samples = screen.samples()});
    // A false from here on leaves the controller locked; Finish undoes that through Destory.
    if (!m_target || !m_target->IsCreated())
        return false;
    m_camera->setTargetTexture(m_target);
    if (!useCurMainCameraPlacement && !PlaceCamera())
        return false;

    if (pose && m_avatar->animator())
        m_avatar->animator()->setForcePoseSkeletonData(pose);
    return true;
}

bool ScreenCapturer::PlaceCamera() const {
    const Handle<CameraAnimationAdjuster> adjuster =
        Require(IAppFramework::running(), "The framework").cameraAdjuster();
    if (!adjuster)
        return false;
    if (const auto* clip = adjuster->GetClipInfo(AModules::AvatarFaceShape::paramCameraDefs[0].cameraClipName)) {
        // The clip's end position is turned about the avatar's origin to follow its heading. With
        // origin (1, 0, 0), end (1, 1, 2) and a half turn about the vertical, the offset (0, 1, 2)
        // becomes (0, 1, -2) and the camera stands at (1, 1, -2).
        const Vec3 origin = m_avatar->node()->position();
        node()->setPosition(origin + m_avatar->rootBone()->rotation() * (clip->endPosition - origin));
        node()->LookAt({clip->endLookAtPosition.x, clip->endLookAtPosition.y, 0});
        m_camera->setFieldOfView(clip->endFOV);
    }
    return true;
}

// No render step runs for this camera, so it does without the main view's shadow, occlusion, mirror, light beams and
// the like, and draws the see-through layer itself. The next frame of the driver brings them back.
void ScreenCapturer::OnPreRender() {
    CustomLightManager::setScreenImagesValid(false);
    for (const char* keyword : {"_KEYWORD_CUSTOM_MIRROR_REFLECTION", "_KEYWORD_CUSTOM_SCREEN_VOLUME_LIGHT"})
        engine::Shader::globals().DisableKeyword(keyword);
    if (OITManager::instance()->hasObjectsToDraw())
        m_camera->setCullingMask(m_camera->cullingMask() & ~RenderLayers::Mask(RenderLayers::kOrderIndependent));
}

void ScreenCapturer::OnPostRender() {
    // One picture is enough; the camera must not render again before Finish runs.
    m_camera->setEnabled(false);
    // Finish destroys this node, so it waits until the hook has returned. It is queued ahead of
    // the drawing below, so an error there does not leave the capture open.
    const auto finish = [capturer = Handle<ScreenCapturer>(this)] {
        if (capturer)
            capturer->Finish(true);
    };
    MainThreadWork::AddDelayedWork(finish, kNextFrameSeconds);

    DRRenderParams view(m_camera);
    view.setViewLocalPosition(node()->position());
    view.setViewLocalRotation(node()->rotation());
    view.setViewFOV(m_camera->fieldOfView());
    OITManager::instance()->Render(view, m_target);
}

void ScreenCapturer::Finish(bool hasPhoto) {
    try {
        // The avatar may have been unloaded since the capture began.
        if (hasPhoto && m_avatar && m_avatar->avatarData())
            m_callback(m_target, m_camera);
        else
            m_callback({}, {});
    } catch (...) {
        Destory();
        throw;
    }
    Destory();
}

void ScreenCapturer::Destory() {
    Captures& captures = Global<Captures>();
    const bool isLast = --captures.running == 0;
    engine::DestroyImmediate(node());
    engine::RenderTexture::ReleaseTemporary(m_target);
    MainThreadWork::AddDelayedWork(ResumeRendering, kNextFrameSeconds);

    if (const auto controller = m_lockedController.lock()) {
        // The lock is counted per capture, the flag is not: if A and B overlap and A ends first, A
        // only unlocks, and B restores the flag that A saved.
        controller->DecLockCount();
        if (isLast)
            controller->setDepressResetState(captures.savedDepressResetState);
    }
    // An earlier end must leave the pose alone, since the other capture may still need it.
    if (isLast && m_avatar && m_avatar->animator()) {
        m_avatar->animator()->setForcePoseSkeletonData(nullptr);
        m_avatar->ForceUpdate();
    }
}
