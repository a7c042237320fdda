#pragma once

#include "core/Types.h"

class CustomLight;

/// How the registered lights reach the shaders. The first three pixel lights and the first three vertex lights take the
/// slots, in the order of registration; any others have no effect.
namespace CustomLightSlots {

using Lights = std::span<const Handle<CustomLight>>;

/// Of the lights in slots that may cast, the first with the highest priority; or none.
Handle<CustomLight> calculateShadowLight(Lights lights);
/// Writes all six slots.
void setDataToMaterials(Lights lights, const Handle<CustomLight>& shadowLight);
/// Publishes the rect-light tables while there is a rect light.
void setCommonDataToMetarials(Lights lights);

} // namespace CustomLightSlots
