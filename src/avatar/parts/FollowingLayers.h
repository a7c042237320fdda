#pragma once

#include "core/Types.h"

#include <memory>
#include <string>

class VNAnimator;
struct VNAnimatorControllerLayer;

namespace ADE {
class AvatarAnimationSetDataEntity;
}

/// Additive animator layers for the clips of worn things. Whenever the main layer enters a state, each of them fades to
/// its own clip of that name.
class FollowingLayers {
public:
    using LayerPtr = std::shared_ptr<VNAnimatorControllerLayer>;

    /// The layer of that name, which is appended to the animator's controller unless it was added here before.
    LayerPtr Require(const Handle<VNAnimator>& animator, const std::string& name);
    /// Gives the layer a new state machine, with a state for each clip.
    static void SetClips(VNAnimatorControllerLayer& layer, const ADE::AvatarAnimationSetDataEntity& clipSet);
    /// Takes all of these layers out of the controller.
    void Remove();

private:
    struct Following;
    std::shared_ptr<Following> m_following;
};
