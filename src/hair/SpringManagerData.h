#pragma once

#include "engine/math/AnimationCurve.h"
#include "io/IVNSerialization.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace SpringDynamics {

struct SpringBoneData {
    std::int32_t boneNameHash = 0;
    float radius = 0;
    /// The name hashes of the body bones whose colliders this bone meets.
    std::vector<std::int32_t> colliders;
    /// Whether the three forces below replace those of the whole hair.
    bool isUseEachBoneForceSettings = false;
    float stiffnessForce = 0;
    float dragForce = 0;
    float gravityForce = 0;
    /// Not stored.
    float normalizedStrandPos = 0;
};

/// The spring bones of one mesh hair, and their tuning.
class SpringManagerData final : public AIO::IVNSerialization {
public:
    using Curves = std::vector<std::optional<engine::AnimationCurve>>;

    AIO::FileTag headerTag() const override { return AIO::FileInfo::MakeTag("sbmgr___"); }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    std::vector<SpringBoneData> bones;
    float stiffnessForce = 0.05f;
    float dragForce = 0.8f;
    float reservedFloat = 0.001f;
    float gravityForce = -0.5f;
    float followHeadMoveStrength = 0.7f;
    Curves springForceScaleCurves;
    std::vector<float> dampings;
    Curves gravityForceScaleCurves;
    std::vector<std::int32_t> localShapeIterateCounts;
    Curves stiffnessForceScaleCurves;
    std::vector<float> stiffnessForGlobalShapes;
    std::vector<float> stiffnessRangeForGlobalShapes;
    std::vector<float> backLeftRightSwayDamps;
    std::vector<float> backLeftRightSwaySpeedLimits;
    Curves boneRadiusCurves;
};

} // namespace SpringDynamics
