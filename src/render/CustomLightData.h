#pragma once

#include "core/Types.h"

namespace engine {
class Texture;
}

inline constexpr Color kOpaqueBlack{0, 0, 0, 1};

/// A light as the shaders see it. Colours are linear.
struct CustomLightData {
    /// What a slot says beside the light's data.
    struct Switches {
        bool inUsing = false;
        bool isShadowLight = false;
        bool hasVolumeLight = false;
        bool hasSpecular = false;
        bool hasDiffusion = false;
    };

    /// Each writes one slot's global parameters, and the keyword that compiles this kind of light into the shaders.
    void setToMaterialsPixelLight(int slot, const Switches& switches) const;
    void setToMaterialsVertexLight(int slot, const Switches& switches) const;

    Color m_color_center = kOpaqueBlack;
    Color m_color_inner = kOpaqueBlack;
    Color m_color_outer = kOpaqueBlack;
    /// The cosines of a spot's three half angles, and the exponents of its blends.
    Vec4 m_spot_params0{0};
    Vec4 m_spot_params1{0};
    /// With w = 0, the direction towards a directional light.
    Vec4 m_position{0};
    /// Against the direction in which a spot or a rectangle shines.
    Vec4 m_direction{0};
    /// Constant, linear, quadratic, range.
    Vec4 m_attenuation{0};
    float m_Intensity = 0;
    float m_size = 0;
    bool m_is_rect_light = false;
    Vec4 m_tangent{1, 0, 0, 0};
    /// Half a rectangle's width and half its height.
    float m_source_radius = 0;
    float m_source_length = 0;
    Handle<engine::Texture> m_source_texture;
};

/// How a light's shadow map is drawn and read.
struct CustomLightShadowData {
    bool m_shadow_ortho = true;
    float m_shadow_fov = 0;
    float m_shadow_near_clip = 0;
    float m_shadow_far_clip = 4;
    float m_shadow_strength = 0;
    float m_shadow_bias_n = 0;
    float m_shadow_bias_d = 0;
    float m_shadow_fade = 0;
    float m_shadow_light_size = 0;
    /// Whether what lies outside the map is in shadow.
    bool m_shadow_out_of_bounds = false;
};
