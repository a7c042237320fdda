// The entry points of cloth animation sets and blueprints.

#include "tessil/data/ClothData.h"
#include "tessil/data/Exchange.h"

using namespace tessil;

// The new object starts with one reference, which now belongs to the caller; null means that
// creation failed.
TessilHandle ADE_AvatarClothAnimationSetDataEntity_New() {
    return NewDataObject<ClothAnimationSet>();
}

// Extends a copy of the set and assigns it back, so a refused clip leaves the set as it was. The
// vertex count applies to the whole set: the earlier clips are checked against it again, and a
// count that differs from theirs is refused.
bool ADE_AvatarClothAnimationSetDataEntity_AddClip(TessilHandle set, uint32_t vertexCount, uint32_t nameHash,
                                                   ADE_Array displacements) {
    return AssignTo<ClothAnimationSet>(set, [&] {
        // Must come before the division below, which has no result for zero vertices.
        Require(vertexCount > 0, "A cloth clip needs vertices.");
        ClothAnimationSet value = ValueOf<ClothAnimationSet>(set);
        value.vertexCount = vertexCount;
        // The division rounds down, and validation catches the remainder: 250 displacements for
        // 100 vertices give 2 frames, which need 200, so the clip is refused. Fewer displacements
        // than vertices give 0 frames, which is refused too.
        value.clips.push_back({nameHash, displacements.count / vertexCount, CopyIn(displacements)});
        return value;
    });
}

// Returns how many clips the set has, even when fewer fit into the buffer. A call with capacity 0
// never touches the buffer, so it can ask for the size first. An error gives 0, just like an empty
// set.
uint32_t ADE_AvatarClothAnimationSetDataEntity_GetInfo(TessilHandle set, ADE_ClothClipInfo* clips, uint32_t capacity) {
    return Guard([&] {
        std::vector<ADE_ClothClipInfo> infos;
        for (const ClothClip& clip : ValueOf<ClothAnimationSet>(set).clips)
            infos.push_back({clip.nameHash, clip.frameCount});
        CopyOut(infos, clips, capacity);
        return CountOf(infos);
    });
}

void ADE_AvatarClothAnimationSetDataEntity_Clear(TessilHandle set) {
    // An empty set is valid, so it can be written in place without a check; Edit also renews the
    // revision.
    Guard([&] { Edit<ClothAnimationSet>(set) = {}; });
}

TessilHandle ADE_SkinnedClothBlueprintDataEntity_New() {
    return NewDataObject<ClothBlueprint>();
}

// Replaces the whole blueprint at once. If an array cannot be copied or the triangles do not fit
// the positions, the old contents stay.
bool ADE_SkinnedClothBlueprintDataEntity_Assign(TessilHandle blueprint,
                                                const ADE_SkinnedClothBlueprintContents* contents) {
    return AssignTo<ClothBlueprint>(blueprint, [&] {
        const ADE_SkinnedClothBlueprintContents& from = Deref(contents);
        // Each CopyIn takes its element type from the member that it fills, so a count is in
        // elements of that type: 4 positions are 4 vectors, not 12 floats.
        return ClothBlueprint{.subDataMasks = from.subDataMasks,
                              .positions = CopyIn(from.positions),
                              .restPositions = CopyIn(from.restPositions),
                              .orientations = CopyIn(from.orientations),
                              .restOrientations = CopyIn(from.restOrientations),
                              .velocities = CopyIn(from.velocities),
                              .angularVelocities = CopyIn(from.angularVelocities),
                              .invMasses = CopyIn(from.invMasses),
                              .invRotationalMasses = CopyIn(from.invRotationalMasses),
                              .phases = CopyIn(from.phases),
                              .principalRadii = CopyIn(from.principalRadii),
                              .boneNames = CopyIn(from.boneNames),
                              .deformableTriangles = CopyIn(from.deformableTriangles),
                              .restNormals = CopyIn(from.restNormals),
                              .areaContribution = CopyIn(from.areaContribution)};
    });
}

// The record is zeroed before the handle is examined, so a bad handle leaves zeros rather than old
// numbers. The triangle count is in indices: 2 triangles count as 6.
void ADE_SkinnedClothBlueprintDataEntity_GetSubtractInfo(TessilHandle blueprint, ADE_SkinnedClothBlueprintInfo* info) {
    Describe<ClothBlueprint>(blueprint, info, [](const ClothBlueprint& value) {
        return ADE_SkinnedClothBlueprintInfo{.subDataMasks = value.subDataMasks,
                                             .positionsCount = CountOf(value.positions),
                                             .restPositionsCount = CountOf(value.restPositions),
                                             .orientationsCount = CountOf(value.orientations),
                                             .restOrientationsCount = CountOf(value.restOrientations),
                                             .velocitiesCount = CountOf(value.velocities),
                                             .angularVelocitiesCount = CountOf(value.angularVelocities),
                                             .invMassesCount = CountOf(value.invMasses),
                                             .invRotationalMassesCount = CountOf(value.invRotationalMasses),
                                             .phasesCount = CountOf(value.phases),
                                             .principalRadiiCount = CountOf(value.principalRadii),
                                             .boneNameCount = CountOf(value.boneNames),
                                             .deformableTrianglesCount = CountOf(value.deformableTriangles),
                                             .restNormalsCount = CountOf(value.restNormals),
                                             .areaContributionCount = CountOf(value.areaContribution)};
    });
}
