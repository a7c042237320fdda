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
}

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

/// The render driver's camera, which every controller moves.
Handle<engine::Camera> GetMainCamera();

/// Where the view ray of `camera` meets the plane through `point` that faces it; none when `point` is behind it.
std::optional<Vec3> PickViewPlane(const Node& camera, Vec3 point);
