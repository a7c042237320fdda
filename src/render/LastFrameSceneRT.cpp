/*
 * Keeps one texture for each eye and copies each incoming picture into it, or the other way round
 * while the scene is paused.
 */
#include "render/LastFrameSceneRT.h"

#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "render/InterfaceCameras.h"
#include "render/RenderSupport.h"

using engine::RenderTexture;

void LastFrameSceneRT::setEnabled(bool enabled) {
    _Enabled = enabled;
    if (!enabled)
        _IsCurrent = {};
}

void LastFrameSceneRT::StoreOrBackRT(const Handle<RenderTexture>& picture, bool isLeftView) {
    if (!picture || !_Enabled)
        return;
    const std::size_t slot = isLeftView ? 0 : 1;
    Owned<RenderTexture>& stored = _RTs[slot];
    const bool isNew =
        RenderSupport::EnsureTexture(stored, {picture->width(), picture->height(), 24, picture->format()});
    if (isNew)
        stored->setName("LastFrameSceneRT");

    // Marks the slot as filled and tests what it was before. The first call during a pause
    // therefore stores and the second gives that frame back; a newly made texture is empty, so it
    // is filled first.
    const bool holdsLastFrame = std::exchange(_IsCurrent[slot], true) && !isNew;
    if (_PauseSceneRender && holdsLastFrame)
        engine::Graphics::Blit(stored, picture);
    else
        engine::Graphics::Blit(picture, stored);
}

Handle<RenderTexture> LastFrameSceneRT::CaptureWithUI(bool accumScene, Handle<RenderTexture> outRT) {
    Require(_RTs[0], "The last frame");
    if (outRT)
        engine::Graphics::Blit(rt(), outRT);
    else
        outRT = rt();

    const Handle<engine::Camera> camera = InterfaceCameras::MainUICamera();
    // A camera that is missing, disabled or busy with another target adds nothing.
    if (!camera || !camera->enabled() || camera->targetTexture())
        return outRT;

    const engine::CameraClearFlags clearFlags = camera->clearFlags();
    if (!accumScene)
        camera->setClearFlags(engine::CameraClearFlags::SolidColor);
    camera->setTargetTexture(outRT);
    camera->Render();
    // The check above let only a camera without a target through, so null restores it.
    camera->setTargetTexture(nullptr);
    camera->setClearFlags(clearFlags);
    return outRT;
}
