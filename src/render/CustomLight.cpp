/*
 * Turns each light's settings and its node's placement into the two records that the peek methods
 * hand out. Enabling a light registers it and then runs setDirty, which refreshes both records
 * before it marks the manager dirty. The light types differ in how they fill the records, sharing
 * OneColor, Placed and ShadowDataUpTo for the common parts.
 */
#include "render/CustomLight.h"

#include "engine/scene/Node.h"
#include "render/CustomLightManager.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kPixelLightPriority = 100000;

CustomLightData OneColor(const Color& color, float intensity) {
    CustomLightData data;
    data.m_color_center = data.m_color_inner = data.m_color_outer = color;
    data.m_direction = {0, 0, 0, 1};
    data.m_Intensity = intensity;
    return data;
}

// Position has w = 1 here, while a directional light stores a direction with w = 0.
CustomLightData Placed(CustomLightData data, const Node& node, const CustomLightFalloff& falloff) {
    data.m_position = Vec4(node.position(), 1);
    data.m_attenuation = {falloff.m_const_attenuation, falloff.m_linear_attenuation, falloff.m_quadratic_attenuation,
                          falloff.m_range};
    data.m_size = 0.15f;
    return data;
}

} // namespace

// An inactive light is skipped, as OnEnable registers it once it is enabled.
void CustomLight::youCanRegisterAtThisTime() {
    if (isActiveAndEnabled())
        OnEnable();
}

void CustomLight::setDirty() {
    collectDatas();
    collectShadowDatas();
    CustomLightManager::setDirty();
}

void CustomLight::OnEnable() {
    CustomLightManager::registerLight(this);
    setDirty();
}

void CustomLight::OnDisable() {
    CustomLightManager::unregisterLight(this);
    setDirty();
}

// At intensity 1, a spot light gets 99 + 3000 + 100000 = 103099, and as a vertex light only 3099.
// Intensity can outweigh the type's base: a directional light passes that spot light above an
// intensity of about 21.2.
bool CustomShadowCastingLight::calculateLightShadowPriority(int& priority) const {
    priority = static_cast<int>(m_intensity * 99) + m_base_priority + (m_is_vertex_light ? 0 : kPixelLightPriority);
    return isActiveAndEnabled() && m_shadow_opened;
}

CustomLightShadowData CustomShadowCastingLight::ShadowDataUpTo(float farClip) const {
    return {.m_shadow_far_clip = farClip,
            .m_shadow_strength = m_shadow_strength,
            .m_shadow_bias_n = m_shadow_bias_n,
            .m_shadow_bias_d = m_shadow_bias_d,
            .m_shadow_light_size = m_shadow_light_size};
}

void CustomLightDirectional::collectDatas() {
    m_data = OneColor(m_color, m_intensity);
    m_data.m_position = Vec4(-node()->forward(), 0);
    // Only the constant term is set, so the falloff 1 / (1 + 0 + 0) is 1 at every distance.
    m_data.m_attenuation = {1, 0, 0, 0};
    m_data.m_size = m_size;
}

void CustomLightDirectional::collectShadowDatas() {
    m_shadow_data = ShadowDataUpTo(m_shadow_range);
}

// A point light never offers to cast the shadow, but still writes the priority, as the base class
// promises.
bool CustomLightPoint::calculateLightShadowPriority(int& priority) const {
    priority = 0;
    return false;
}

void CustomLightPoint::collectDatas() {
    m_data = Placed(OneColor(m_color, m_intensity), *node(), *this);
}

void CustomLightRect::collectDatas() {
    // Dividing by this keeps the total light steady as the rectangle grows: 2 by 1 gives 1 and
    // leaves the colour alone, 4 by 1 gives 2 and halves it.
    const float halfArea = m_width * 0.5f * m_height;
    // An infinite colour would turn every lit pixel into NaN.
    const Color color = halfArea != 0 ? m_color / halfArea : kOpaqueBlack;
    m_data = Placed(OneColor(color, m_intensity), *node(), *this);
    m_data.m_direction = Vec4(-node()->forward(), 1);
    m_data.m_is_rect_light = true;
    m_data.m_tangent = Vec4(node()->right(), 0);
    m_data.m_source_radius = m_width * 0.5f;
    m_data.m_source_length = m_height * 0.5f;
}

void CustomLightRect::collectShadowDatas() {
    m_shadow_data = ShadowDataUpTo(m_range);
}

void CustomLightSpot::collectDatas() {
    // Sorted so that the cosines below run from the narrowest cone to the widest, whichever member
    // holds which angle. The defaults 30, 45 and 60 are halved to 15, 22.5 and 30 degrees, giving
    // about 0.966, 0.924 and 0.866.
    std::array angles{m_angle_center, m_angle_inner, m_angle_outer};
    std::ranges::sort(angles);

    m_data = Placed(OneColor(m_color_center, m_intensity), *node(), *this);
    m_data.m_color_inner = m_color_inner;
    m_data.m_color_outer = m_color_outer;
    m_data.m_spot_params0 = Vec4(glm::cos(glm::radians(0.5f * Vec3(angles[0], angles[1], angles[2]))), 0);
    m_data.m_spot_params1 = {m_ratio_center_inner, m_ratio_inner_outer, m_edge_exponent, 0};
    m_data.m_direction = Vec4(-node()->forward(), 1);
}

void CustomLightSpot::collectShadowDatas() {
    // The floor of 1 keeps the far plane beyond the near plane of 0.1, even for a range of 0.
    m_shadow_data = ShadowDataUpTo(std::max(m_range, 1.0f));
    m_shadow_data.m_shadow_ortho = false;
    m_shadow_data.m_shadow_fov = std::max(m_angle_inner, m_angle_outer);
    m_shadow_data.m_shadow_near_clip = 0.1f;
    m_shadow_data.m_shadow_out_of_bounds = true;
}
