/*
 * Appends layers to a controller's list, either newly made under a given name or handed in, and
 * refuses a null one with an error.
 */
#include "avatar/animation/VNRuntimeAnimatorController.h"

VNRuntimeAnimatorController::LayerPtr VNRuntimeAnimatorController::AddLayer(std::string name) {
    layers.push_back(std::make_shared<VNAnimatorControllerLayer>());
    layers.back()->name = std::move(name);
    return layers.back();
}

void VNRuntimeAnimatorController::AddLayer(LayerPtr layer) {
    if (layer)
        layers.push_back(std::move(layer));
    else
        Log::Error("Can not find the layer you set.");
}
