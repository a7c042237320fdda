#pragma once

#include "core/Types.h"
#include "engine/input/GestureRecognizer.h"

#include <any>
#include <map>
#include <optional>
#include <string>

class AvatarRig;

namespace engine {
class Camera;
struct Ray;
} // namespace engine

struct CameraControllerOptions {
    struct CameraInfo {
        bool enabled = false;
        Vec3 lookFromPosition{0};
        Vec3 lookAtPosition{0};
        float fov = 0;
    };

    CameraControllerOptions() { Reset(); }
    /// Both views become disabled and look from where the main camera stands.
    void Reset();

    CameraInfo farCameraInfo;
    CameraInfo nearCameraInfo;
    std::map<std::string, std::any> options;
};

/// Turns the user's gestures into motion of the camera or of the shown avatar. Make one with std::make_shared.
class IAvatarCameraController : public engine::GestureListener {
public:
    /// Whether locking and unlocking also put the avatar back into its default pose.
    virtual bool depressResetState() const = 0;
    virtual void setDepressResetState(bool reset) = 0;
    /// Attaches to the avatar and starts listening.
    virtual void Reset(Handle<AvatarRig> avatar, std::optional<CameraControllerOptions> options = {}) = 0;
    virtual void Stop() = 0;
    /// Once a frame.
    virtual void Update() = 0;
    /// At once without a callback; otherwise in a short glide, after which the callback runs exactly once.
    virtual void RestoreDefaultAvatarPosition(Action finishCallback) = 0;
    /// A controller ignores input while its lock count is above 0.
    virtual void IncLockCount() = 0;
    virtual void DecLockCount() = 0;
};

/// A controller's locks and its registration with the gesture recogniser: it listens while it is attached and no lock
/// is held. Each call answers whether the registration changed, after which the controller resets its state.
class GestureListening {
public:
    bool isLocked() const { return m_lockCount > 0; }
    bool Lock(const std::weak_ptr<engine::GestureListener>& listener);
    bool Unlock(const std::weak_ptr<engine::GestureListener>& listener, bool attached);
    bool Listen(const std::weak_ptr<engine::GestureListener>& listener, bool listening);

private:
    int m_lockCount = 0;
    bool m_registered = false;
};

/// The render driver's camera, which every controller moves.
Handle<engine::Camera> GetMainCamera();

/// Where a world point shows in a camera's view: x and y in pixels from the bottom left of `pixels`, z its depth in
/// front of the camera. The matrices are the camera's, taken once for many points.
Vec3 ProjectToScreen(const Mat4& worldToCamera, const Mat4& projection, const engine::Rect& pixels, Vec3 point);

/// Where the view ray of `camera` meets the plane through `point` that faces it; none when `point` is behind it.
std::optional<Vec3> PickViewPlane(const Node& camera, Vec3 point);
/// Where the ray meets the plane through `point` with that normal; none when the plane is behind the ray or along it.
std::optional<Vec3> RaycastPlane(const engine::Ray& ray, Vec3 point, Vec3 normal);

/// Seconds since the input event before, which `lastInputTime` keeps (negative for none: a frame ago). Negative
/// within one frame, when nothing changes.
float TakeInputDeltaTime(float& lastInputTime);
