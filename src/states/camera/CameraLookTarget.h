#pragma once

#include "core/Types.h"
#include "engine/scene/Component.h"

class VNAnimator;

/// Turns a camera after all updates, to a point or to a rotation that an animation has written. It rests while the
/// animator on its node is disabled.
class CameraLookTarget : public engine::Component {
public:
    /// A hash small enough for a float to hold; negative for some names.
    static int GetClipNameHash(std::string_view clipName);

    /// The node that is turned: the component's own unless another was set.
    Handle<Node> lookFromTransform() const { return _LookFromTransform ? _LookFromTransform : node(); }
    void setLookFromTransform(const Handle<Node>& transform) { _LookFromTransform = transform; }
    bool lookAtEnabled() const { return _LookAtEnabled; }
    void setLookAtEnabled(bool enabled) { _LookAtEnabled = enabled; }

    /// Whether to look at `lookAtPosition`, in the world, or to take `lookAtRotation` as the local rotation.
    bool lookAtMode = false;
    Vec3 lookAtPosition{0};
    Quat lookAtRotation = engine::kNoRotation;
    /// For clips to write.
    float clipNameHash = 0;
    float animationSyncTime = 0;

private:
    void LateUpdate() override;

    Handle<Node> _LookFromTransform;
    Handle<VNAnimator> _CameraAnimator;
    bool _LookAtEnabled = false;
};
