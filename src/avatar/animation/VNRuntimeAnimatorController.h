#pragma once

#include "avatar/animation/VNAnimatorStateMachine.h"

struct VNAnimatorControllerLayer {
    std::shared_ptr<VNAnimatorStateMachine> stateMachine = std::make_shared<VNAnimatorStateMachine>();
    VNAnimatorLayerBlendingMode blendingMode = VNAnimatorLayerBlendingMode::Override;
    std::string name = "Base Layer";
    /// Not used for the first layer, which always has its full weight.
    float defaultWeight = 1;
};

/// The layers of an animator, each working on the pose that the earlier ones left. Starts with one.
class VNRuntimeAnimatorController {
public:
    using LayerPtr = std::shared_ptr<VNAnimatorControllerLayer>;

    LayerPtr AddLayer(std::string name);
    /// Logs a missing layer.
    void AddLayer(LayerPtr layer);

    std::vector<LayerPtr> layers{std::make_shared<VNAnimatorControllerLayer>()};
};

/// The type under which an avatar and its animator hand the controller around.
using IVNRuntimeAnimatorController = VNRuntimeAnimatorController;
