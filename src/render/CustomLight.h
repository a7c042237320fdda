#pragma once

#include "engine/scene/Component.h"
#include "render/CustomLightData.h"

/// A light, which shines along its node's +z. Its settings and its place are read when it is enabled, so set them
/// while its node is inactive, or call setDirty afterwards.
class CustomLight : public engine::Component {
public:
    virtual bool isRectLight() const { return false; }
    /// Whether the light may cast the frame's shadow. The priority is written either way.
    virtual bool calculateLightShadowPriority(int& priority) const = 0;

    /// For a light that came to life before the light manager.
    void youCanRegisterAtThisTime();
    /// Reads the settings and the place again.
    void setDirty();

    const CustomLightData& peekLightData() const { return m_data; }
    const CustomLightShadowData& peekLightShadowData() const { return m_shadow_data; }
    bool isVertexLight() const { return m_is_vertex_light; }
    bool hasVolumeLight() const { return m_has_volume_light; }
    bool hasSpecular() const { return m_has_specular; }
    bool hasDiffusion() const { return m_has_diffusion; }

    /// Takes a vertex slot, which is cheaper and gives diffuse light only.
    bool m_is_vertex_light = false;
    bool m_has_volume_light = false;
    bool m_has_specular = true;
    bool m_has_diffusion = true;
    float m_intensity = 1;

protected:
    virtual void collectDatas() = 0;
    virtual void collectShadowDatas() = 0;

    CustomLightData m_data;
    CustomLightShadowData m_shadow_data;

private:
    void OnEnable() override;
    void OnDisable() override;
};

/// The settings of a light that has a place: it falls off as 1 / (const + linear d + quadratic d^2) and ends at its
/// range.
struct CustomLightFalloff {
    float m_const_attenuation = 1;
    float m_linear_attenuation = 1;
    float m_quadratic_attenuation = 1;
    float m_range = 10;
};

/// A light that can cast the frame's shadow.
class CustomShadowCastingLight : public CustomLight {
public:
    bool calculateLightShadowPriority(int& priority) const override;

    bool m_shadow_opened = false;
    /// The share of the light that a full shadow takes away.
    float m_shadow_strength = 0.3f;
    /// Metres by which a receiver is moved along its normal and towards the light.
    float m_shadow_bias_n = 0;
    float m_shadow_bias_d = 0;
    /// The radius of the penumbra, in metres.
    float m_shadow_light_size = 0;

protected:
    explicit CustomShadowCastingLight(int basePriority) : m_base_priority(basePriority) {}
    /// The record that the settings above give to an orthographic light camera with this far plane.
    CustomLightShadowData ShadowDataUpTo(float farClip) const;

private:
    int m_base_priority;
};

class CustomLightDirectional : public CustomShadowCastingLight {
public:
    CustomLightDirectional() : CustomShadowCastingLight(1000) {}

    Color m_color = kOpaqueBlack;
    /// The sine of the light's angular radius, which softens highlights and the edge of the lit side.
    float m_size = 0.15f;
    float m_shadow_range = 4;

private:
    void collectDatas() override;
    void collectShadowDatas() override;
};

class CustomLightPoint : public CustomLight, public CustomLightFalloff {
public:
    bool calculateLightShadowPriority(int& priority) const override;

    Color m_color = kOpaqueBlack;

private:
    void collectDatas() override;
    void collectShadowDatas() override {}
};

/// A rectangle in its node's xy plane. It dims with distance by its shape alone, so (1, 0, 0) is its natural falloff.
class CustomLightRect : public CustomShadowCastingLight, public CustomLightFalloff {
public:
    CustomLightRect() : CustomShadowCastingLight(7000) {}
    bool isRectLight() const override { return true; }

    Color m_color = kOpaqueBlack;
    float m_width = 1;
    float m_height = 1;
    float m_shadow_fov = 90;

private:
    void collectDatas() override;
    void collectShadowDatas() override;
};

/// Three nested cones, each with its colour. The angles are full ones, in any order.
class CustomLightSpot : public CustomShadowCastingLight, public CustomLightFalloff {
public:
    CustomLightSpot() : CustomShadowCastingLight(3000) {}

    Color m_color_center = kOpaqueBlack;
    Color m_color_inner = kOpaqueBlack;
    Color m_color_outer = kOpaqueBlack;
    float m_angle_center = 30;
    float m_angle_inner = 45;
    float m_angle_outer = 60;
    /// Exponents of the two colour blends and of the fade towards the outer cone.
    float m_ratio_center_inner = 1;
    float m_ratio_inner_outer = 1;
    float m_edge_exponent = 1;

private:
    void collectDatas() override;
    void collectShadowDatas() override;
};
