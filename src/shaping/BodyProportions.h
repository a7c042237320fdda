#pragma once

#include "shaping/BodilyFormConfig.h"

/// The configuration, interpolated for one height and weight.
struct BodilyFormLerpData : BodilyFormConfig::Proportions {
    /// What a measurement is divided by.
    BodilyFormConfig::ByType<int> m_standard_datas;
    int m_weight = 0;
    BodilyFormConfig::BFCItem m_weight_range_values;
    BodilyFormConfig::ByType<BodilyFormConfig::BFCItem> m_range_values;
};

/// What the body form takes from an avatar's document.
struct BodyTraits {
    float headScale = 1;
    /// In metres.
    float headOffset = 0;
    int heelGrade = 0;
};

/// The arithmetic of the body's lengths. The body is a stack of segments: head (h), upper neck (neu), neck (ne), lower
/// neck (ned), torso (b), navel (na), legs (l), feet (f) and heels (shh).
namespace BodyProportions {

struct Inputs {
    /// Each segment's share of the standard height.
    float Sh, Sneu, Sne, Sned, Sb, Sna, Sl, Sf, Sshh;
    /// How much longer than standard a segment is in this avatar at this height.
    float Ch, Cneu, Cne, Cl;
};

/// Factors on the segments, and on the height of the hips (hi).
struct Coefficients {
    float Rh = 1, Rneu = 1, Rne = 1, Rb = 1, Rl = 1, Rhi = 1;
};

Inputs makeCalculateCoesInputs(const BodyTraits& traits, const BodilyFormLerpData& lerp_data,
                               const BodilyFormConfig::BFCStandardData& standard_data);

/// The factors that the height alone calls for.
Coefficients calculateHeightCoes(const Inputs& in);

/// The further factors for a head `Ah` and legs `Al` times their standard length, such that the height stays the same.
Coefficients calculateWholeBodyCoes(const Inputs& in, float Ah, float Al);

/// The scale of the whole skeleton.
float rootScale(const BodilyFormLerpData& lerp_data, const BodilyFormConfig::BFCStandardData& standard_data);

} // namespace BodyProportions
