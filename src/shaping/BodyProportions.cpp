/*
 * Works out by which factors the body's segments must be stretched. makeCalculateCoesInputs
 * reduces the configuration and the avatar's traits to shares and ratios without units, and both
 * calculate functions work on these alone. A factor that one of them does not set stays 1, such as
 * Rb for the height.
 */
#include "shaping/BodyProportions.h"

namespace BodyProportions {

Inputs makeCalculateCoesInputs(const BodyTraits& traits, const BodilyFormLerpData& lerp_data,
                               const BodilyFormConfig::BFCStandardData& standard_data) {
    const float height = static_cast<float>(standard_data.m_height) / 1000;
    const auto heel = standard_data.m_shoe_heel_heights.find(traits.heelGrade);
    // Divides out the blended root ratio, which rootScale applies to the whole skeleton.
    const float k = standard_data.m_root_ratio / lerp_data.m_root_ratio;
    // A heel of 34 mm on a body of 1.7 m has a share of 0.02; an unknown grade counts as no heel.
    return {
        .Sh = standard_data.m_head_r,
        .Sneu = standard_data.m_neck_up_r,
        .Sne = standard_data.m_neck_r,
        .Sned = standard_data.m_neck_down_r,
        .Sb = standard_data.m_body_r,
        .Sna = standard_data.m_navel_r,
        .Sl = standard_data.m_leg_r,
        .Sf = standard_data.m_foot_r,
        .Sshh = heel == standard_data.m_shoe_heel_heights.end() ? 0 : heel->second / 1000 / height,
        .Ch = k * (lerp_data.m_head_height / standard_data.m_head_height) * traits.headScale,
        .Cneu = (standard_data.m_neck_up_r + traits.headOffset / height) / standard_data.m_neck_up_r,
        .Cne = k * (lerp_data.m_neck_height / standard_data.m_neck_height),
        .Cl = k * (lerp_data.m_leg_height / standard_data.m_leg_height),
    };
}

Coefficients calculateHeightCoes(const Inputs& in) {
    // Rhi compares everything below the hips after and before the stretch; only the legs change.
    return {
        .Rh = in.Ch,
        .Rneu = in.Cneu,
        .Rne = in.Cne,
        .Rl = in.Cl,
        .Rhi = (in.Sna + in.Sl * in.Cl + in.Sf + in.Sshh) / (in.Sna + in.Sl + in.Sf + in.Sshh),
    };
}

Coefficients calculateWholeBodyCoes(const Inputs& in, float Ah, float Al) {
    // The shares of this avatar's own height.
    const float w =
        1 / (in.Sh * in.Ch + in.Sneu * in.Cneu + in.Sne * in.Cne + in.Sned + in.Sb + in.Sna + in.Sl * in.Cl + in.Sf);
    const float head = in.Sh * in.Ch * w;
    const float neck = (in.Sneu * in.Cneu + in.Sne * in.Cne + in.Sned) * w;
    const float torso = in.Sb * w;
    const float legs = in.Sl * in.Cl * w;
    const float navelAndFeet = (in.Sna + in.Sf) * w;

    // A longer head shortens torso and legs alike; longer legs then take their length from the torso.
    const float k = (1 - Ah * head - neck - navelAndFeet) / (torso + legs);
    // With head 0.1, neck 0.1, torso 0.3, legs 0.48 and navel and feet 0.02, Ah = 1.2 and Al = 1.1
    // give k = 0.974, Rl = 1.072 and Rb = 0.818. The new lengths 0.12 + 0.1 + 0.245 + 0.515 + 0.02
    // again make 1.
    return {
        .Rh = Ah,
        .Rb = k * (torso + legs - Al * legs) / torso,
        .Rl = Al * k,
        .Rhi = (in.Sshh + navelAndFeet + Al * k * legs) / (navelAndFeet + legs),
    };
}

float rootScale(const BodilyFormLerpData& lerp_data, const BodilyFormConfig::BFCStandardData& standard_data) {
    return lerp_data.m_view_ratio * standard_data.m_view_ratio * lerp_data.m_root_ratio * standard_data.m_root_ratio;
}

} // namespace BodyProportions
