/*
 * Sorts the registered lights into a fixed set of pixel and vertex slots and writes these to the
 * shaders. Choosing the shadow light and writing the data both start from the same slot
 * assignment, so a light without a slot can't become the shadow light. Nothing is kept between
 * calls: each works from the list it is given.
 */
#include "render/CustomLightSlots.h"

#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "render/CustomLight.h"
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/CustomLightManager.h"

#include <algorithm>

namespace CustomLightSlots {
namespace {

constexpr int kPixelSlots = CustomLightManager::CONST_MAX_CUSTOM_LIGHT_PIXEL_COUNT;
constexpr int kAllSlots = kPixelSlots + CustomLightManager::CONST_MAX_CUSTOM_LIGHT_VERTEX_COUNT;

/// The pixel slots, then the vertex slots; an unused one is empty.
std::array<Handle<CustomLight>, kAllSlots> AssignSlots(Lights lights) {
    std::array<Handle<CustomLight>, kAllSlots> slots;
    int nextPixel = 0;
    // Pixel slots come first: with three of each kind, pixel lights take 0 to 2 and vertex lights
    // 3 to 5.
    int nextVertex = kPixelSlots;
    // Each kind fills up separately. One vertex light followed by four pixel lights takes slots 3,
    // 0, 1 and 2, and the fourth pixel light is dropped. Empty handles use up no slot.
    for (const Handle<CustomLight>& light : lights) {
        if (light && light->isVertexLight() && nextVertex < kAllSlots)
            slots[nextVertex++] = light;
        else if (light && !light->isVertexLight() && nextPixel < kPixelSlots)
            slots[nextPixel++] = light;
    }
    return slots;
}

} // namespace

Handle<CustomLight> calculateShadowLight(Lights lights) {
    Handle<CustomLight> chosen;
    int best = 0;
    for (const Handle<CustomLight>& light : AssignSlots(lights)) {
        int priority = 0;
        // The first light that may cast is taken whatever its priority, even a negative one; after
        // that only a strictly higher one replaces it. Priorities 0, 2, 2 choose the second. Pixel
        // slots are visited first, so a pixel light wins a tie with a vertex light.
        if (light && light->calculateLightShadowPriority(priority) && (!chosen || priority > best)) {
            chosen = light;
            best = priority;
        }
    }
    return chosen;
}

void setDataToMaterials(Lights lights, const Handle<CustomLight>& shadowLight) {
    const auto slots = AssignSlots(lights);
    for (int slot = 0; slot < kAllSlots; ++slot) {
        // An empty slot is written too, with default data and switches, which clears what a
        // removed light left there.
        CustomLightData data;
        CustomLightData::Switches switches;
        if (const Handle<CustomLight>& light = slots[slot]) {
            data = light->peekLightData();
            switches = {true, light == shadowLight, light->hasVolumeLight(), light->hasSpecular(),
                        light->hasDiffusion()};
        }
        if (slot < kPixelSlots)
            data.setToMaterialsPixelLight(slot, switches);
        else
            data.setToMaterialsVertexLight(slot - kPixelSlots, switches);
    }
}

void setCommonDataToMetarials(Lights lights) {
    using namespace CustomLightDefaultTextureProvider;
    const bool needed = std::ranges::any_of(lights, [](const auto& light) { return light && light->isRectLight(); });
    engine::Shader::globals().SetTexture("_CustomLTCMatData", needed ? takeRGBAFloatLTCMat() : takeARGB32White());
    engine::Shader::globals().SetTexture("_CustomLTCAmpData", needed ? takeRGBAFloatLTCAmp() : takeARGB32White());
}

} // namespace CustomLightSlots
