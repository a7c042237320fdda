#pragma once

#include <cstdint>

namespace HairSim {

enum class HairSimType : std::int32_t { HST_Hair, HST_Fine, HST_Fur };

enum class EHairSimRootBoneLocation : std::int32_t { EHSRBL_Head, EHSRBL_Hair };

/// How one part of a hair is simulated and drawn.
enum class EHairSimHairType : std::int32_t {
    EHSHT_Strand,
    EHSHT_StrandWithMesh,
    EHSHT_StrandMesh,
    EHSHT_SkinnedMesh,
    EHSHT_StrandStatic,
};

enum class EHairSimNormalCenterType : std::int32_t { EHSNCT_None, EHSNCT_Point, EHSNCT_Line, EHSNCT_Strand };

/// Has this layout in files and on the GPU.
struct HairSimBoneSkinningData {
    std::int32_t boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
    float weight0 = 0, weight1 = 0, weight2 = 0, weight3 = 0;

    bool operator==(const HairSimBoneSkinningData&) const = default;
};

static_assert(sizeof(HairSimBoneSkinningData) == 32);

} // namespace HairSim
