#pragma once

#include "core/Types.h"
#include "engine/graphics/Camera.h"

class AvatarEx;
class IAvatarCameraController;

namespace ADE {
class SkeletonDataEntity;
}

/// Takes one photo of an avatar with a camera of its own. Meanwhile the render driver is paused, the camera controller
/// locked and the avatar held in a pose; all of that is undone however the capture ends.
class ScreenCapturer final : public engine::Component, public engine::CameraHooks {
public:
    /// The photo and the camera that took it are good for the length of the call. Both are empty when there is none.
    using Callback = std::function<void(const Handle<engine::RenderTexture>&, const Handle<engine::Camera>&)>;

    /// Calls back once: at once when no photo can be taken, else in a later frame. `pose` may be none. The view is the
    /// face editor's default one, unless `useCurMainCameraPlacement` is set. The render driver must have rendered.
    static void CaptureAsAvatarPhoto(const Handle<AvatarEx>& avatar, const Ref<ADE::SkeletonDataEntity>& pose,
                                     bool useCurMainCameraPlacement, Callback callback);

    /// Use CaptureAsAvatarPhoto.
    ScreenCapturer(Handle<AvatarEx> avatar, Callback callback) : m_avatar(avatar), m_callback(std::move(callback)) {}

private:
    /// False when no photo can be taken.
    bool Begin(const Ref<ADE::SkeletonDataEntity>& pose, bool useCurMainCameraPlacement);
    bool PlaceCamera() const;
    void OnPreRender() override;
    void OnPostRender() override;
    /// Hands the photo over and destroys the capturer, also when the callback throws.
    void Finish(bool hasPhoto);
    void Destory();

    Handle<AvatarEx> m_avatar;
    Callback m_callback;
    Handle<engine::Camera> m_camera;
    Handle<engine::RenderTexture> m_target;
    std::weak_ptr<IAvatarCameraController> m_lockedController;
};
