/*
 * Stores and loads the tuning of spring hair through one shared field list, so the written and the
 * read order cannot drift apart. The bone count goes first, then the fields of each bone, then
 * those of the whole hair.
 */
#include "hair/SpringManagerData.h"

#include "hair/RecordFields.h"

namespace SpringDynamics {
namespace {

void SettingsFields(const auto& transfer, auto& settings) {
    for (auto& bone : settings.bones) {
        HairRecord::IgnoredVersion(transfer);
        transfer(bone.boneNameHash, bone.radius, bone.colliders, bone.isUseEachBoneForceSettings, bone.stiffnessForce,
                 bone.dragForce, bone.gravityForce);
    }
    transfer(settings.stiffnessForce, settings.dragForce, settings.reservedFloat, settings.gravityForce,
             settings.followHeadMoveStrength, settings.springForceScaleCurves, settings.dampings,
             settings.gravityForceScaleCurves, settings.localShapeIterateCounts, settings.stiffnessForceScaleCurves,
             settings.stiffnessForGlobalShapes, settings.stiffnessRangeForGlobalShapes, settings.backLeftRightSwayDamps,
             settings.backLeftRightSwaySpeedLimits, settings.boneRadiusCurves);
}

} // namespace

void SpringManagerData::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteCount(bones.size());
    SettingsFields(HairRecord::FieldWriter(writer), *this);
}

void SpringManagerData::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) {
    constexpr std::size_t kSmallestBoneSize = 29;
    // The list takes its full length here because the field walk visits only bones that are
    // already present; assign also drops whatever an earlier read left.
    bones.assign(reader.ReadCount(kSmallestBoneSize), {});
    SettingsFields(HairRecord::FieldReader(reader), *this);
}

} // namespace SpringDynamics
