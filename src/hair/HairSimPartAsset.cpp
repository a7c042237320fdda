/*
 * Stores a hair part as a binary record and makes the four materials that draw it. Field lists
 * serve reading and writing alike through their `transfer` argument, which keeps both in one
 * order; the material group, the mesh and the skeleton are embedded objects handled beside them.
 * After reading, a build turns the stored group into a runtime group and copies its first four
 * items. A build number, raised by builds and clearings, ties a late completion to the build that
 * started it.
 */
#include "hair/HairSimPartAsset.h"

#include "core/WaitCounter.h"
#include "document/entities/MaterialData.h"
#include "document/entities/MaterialDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "hair/RecordFields.h"

#include <fmt/format.h>

#include <array>

namespace HairSim {
namespace {

using HairRecord::FieldReader, HairRecord::FieldWriter, HairRecord::IgnoredVersion;

// The argument order is the stored order, not a grouping by meaning. No field here depends on the
// record's version, unlike in MeshSkinningFields.
void PhysicsFields(const auto& transfer, auto& physics) {
    IgnoredVersion(transfer);
    transfer(physics.velocityShockPropogation, physics.VSPAccelThreshold, physics.lengthConstraintIterations,
             physics.localShapeConstraintIterations, physics.gravityMagnitude, physics.damping,
             physics.stiffnessForLocalShapeMatching, physics.stiffnessForGlobalShapeMatching,
             physics.globalShapeMatchingEffectiveRange, physics.rapidMoveCompensateStrength,
             physics.rapidMoveGravityWaveAPFL, physics.rapidMoveSwayWave1APFL, physics.rapidMoveSwayWave2APFL,
             physics.tipSeperationFactor, physics.tipSeperationBase, physics.bothEndsImmovable,
             physics.backLeftRightSwayDamp, physics.backLeftRightSwaySpeedLimit, physics.randomStrandInertiaRatio,
             physics.randomStrandInertiaTimes, physics.randomVertexInertiaTimes, physics.windStrength,
             physics.constrainedIntensityWithStrandBone, physics.gravityCurve, physics.stiffnessForLocalShapeCurve);
}

/// Up to the materials.
void RenderFields(const auto& transfer, auto& render) {
    IgnoredVersion(transfer);
    transfer(render.fiberRadius, render.expandPixels, render.thinTip, render.instanceCount, render.instanceOffset,
             render.divergeOffset, render.instanceSingleShadow, render.castShadow, render.receiveShadow,
             render.nearFadeDist, render.fadeWidth, render.extraExpandPixelNearDistance, render.extraExpandPixelRange,
             render.extraExpandPixelValue0, render.extraExpandPixelValue1, render.LODNearDistance, render.LODRange);
}

// A whole part and the strand skeleton of a mesh store the same six counts in the same order, so
// both go through here.
void StrandCounts(const auto& transfer, auto& strands) {
    transfer(strands.m_numGuideStrands, strands.m_numVerticesPerStrand, strands.m_numFollowStrandsPerGuide,
             strands.m_numGuideVertices, strands.m_numTotalStrands, strands.m_numTotalVertices);
}

void StrandFields(const auto& transfer, auto& strands) {
    IgnoredVersion(transfer);
    StrandCounts(transfer, strands);
    transfer(strands.m_positions, strands.m_refVectors, strands.m_globalRotations, strands.m_localRotations,
             strands.m_tangents, strands.m_restLengths, strands.m_boneSkinningDatas);
}

// The version decides which arrays the record holds. Writing sends the 2 set here; reading
// replaces it with the stored number before the first test. Version 0 has the obsolete skinning
// but no other-bone arrays, version 1 has both, and version 2 has the other-bone arrays alone. An
// array that the record lacks keeps the value it had.
void MeshSkinningFields(const auto& transfer, auto& skinning) {
    std::int32_t version = 2;
    transfer(version, skinning.m_strandSkeletonData);
    if (version <= 1)
        transfer(skinning.m_boneSkinningDatasObsolete);
    transfer(skinning.m_boneIndex2StrandBoneIndexs, skinning.m_strandBoneBindPoseInverseMatrixs);
    if (version >= 1)
        transfer(skinning.m_otherBoneBindPoseInverseMatrixs, skinning.m_otherBoneNameHashs);
    transfer(skinning.m_rootBoneNameHash, skinning.m_rootBoneBindPoseInverseMatrix,
             skinning.m_constrainedWithStrandBoneUsed, skinning.m_constrainedBoneStrandIndexs);
}

void NormalCenterFields(const auto& transfer, auto& center) {
    IgnoredVersion(transfer);
    transfer(center.m_type, center.m_point, center.m_line_points, center.m_strand_index);
}

/// From after the version up to the render record.
void PartFields(const auto& transfer, auto& part) {
    transfer(part.m_name, part.m_type, part.m_enabled);
    StrandCounts(transfer, part);
    transfer(part.m_positions, part.m_strandUV, part.m_refVectors, part.m_globalRotations, part.m_localRotations,
             part.m_tangents, part.m_followRootOffsets, part.m_strandTypes, part.m_thicknessCoeffs, part.m_restLengths,
             part.m_triangleIndices, part.m_ThicknessCurve, part.m_boneSkinningData, part.m_normal_used);
    // The flag was transferred just above, so when reading it is already the stored one. Writing
    // with the flag unset drops the array even if it is filled. The bun and triangle arrays below
    // follow the same rule.
    if (part.m_normal_used)
        transfer(part.m_normals);
    transfer(part.m_normal_center_data, part.m_BunUsed);
    if (part.m_BunUsed)
        transfer(part.m_pBunVertices, part.m_pBunSideIndices, part.m_pBunUpperIndices);
    transfer(part.m_StrandToTriangleUsed);
    if (part.m_StrandToTriangleUsed)
        transfer(part.m_StrandToTriangleIndices, part.m_StrandToTriangleBarycentric);
    transfer(part.m_physicsConfig);
}

/// The strand material, then the three mesh materials, from items 0 to 3 of the group.
std::array<Handle<engine::Material>*, 4> RenderMaterials(HairSimAssetRenderConfig& render) {
    return {&render.colorMaterial, &render.meshColorMaterial0, &render.meshColorMaterial1, &render.meshColorMaterial2};
}

} // namespace

engine::AnimationCurve UnitCurve() {
    return engine::AnimationCurve({{.time = 0, .value = 1}, {.time = 1, .value = 1}});
}

void HairSimAssetPhysicsConfig::ReadFrom(AIO::ABinaryReader& reader) {
    PhysicsFields(FieldReader(reader), *this);
}

void HairSimAssetPhysicsConfig::WriteTo(AIO::ABinaryWriter& writer) const {
    PhysicsFields(FieldWriter(writer), *this);
}

void HairSimAssetRenderConfig::ReadFrom(AIO::ABinaryReader& reader) {
    RenderFields(FieldReader(reader), *this);
    // The group follows the plain fields, the order in which HairSimAuthoredPartAsset writes them.
    materialArrayData = reader.ReadEmbededObject<ADE::MaterialArrayDataEntity>();
}

void HairSimAssetRenderConfig::WriteTo(AIO::ABinaryWriter&) const {
    throw engine::InvalidOperationError("HairSimAsset WritFile not supported in Runtime.");
}

void HairSimAssetStrandData::ReadFrom(AIO::ABinaryReader& reader) {
    StrandFields(FieldReader(reader), *this);
}

void HairSimAssetStrandData::WriteTo(AIO::ABinaryWriter& writer) const {
    StrandFields(FieldWriter(writer), *this);
}

void HairSimAssetMeshSkinningData::ReadFrom(AIO::ABinaryReader& reader) {
    MeshSkinningFields(FieldReader(reader), *this);
}

void HairSimAssetMeshSkinningData::WriteTo(AIO::ABinaryWriter& writer) const {
    MeshSkinningFields(FieldWriter(writer), *this);
}

void HairSimAssetNormalCenterData::ReadFrom(AIO::ABinaryReader& reader) {
    NormalCenterFields(FieldReader(reader), *this);
}

void HairSimAssetNormalCenterData::WriteTo(AIO::ABinaryWriter& writer) const {
    NormalCenterFields(FieldWriter(writer), *this);
}

std::shared_ptr<HairSimPartAsset> HairSimPartAsset::ReadFrom(AIO::ABinaryReader& reader) {
    const FieldReader read(reader);
    read.RequireVersionZero("HairSimPartAsset");

    auto part = std::make_shared<HairSimPartAsset>();
    PartFields(read, *part);
    // From here the order is render record, mesh, skeleton, skinning, and WriteTo must match it,
    // since nothing in the record marks where each begins.
    read(part->m_renderConfig);
    part->m_mesh_data = reader.ReadNativeEmbededObject<ADE::MeshDataEntity>();
    part->m_mesh_skeleton_data = reader.ReadNativeEmbededObject<ADE::SkeletonDataEntity>();
    read(part->m_mesh_skinning_data);
    return part;
}

void HairSimPartAsset::WriteTo(AIO::ABinaryWriter& writer) const {
    const FieldWriter write(writer);
    // The version that ReadFrom requires to be zero.
    write(0);
    PartFields(write, *this);
    // Virtual, because the base part throws here. The fields above have reached the writer by
    // then, so a caller that catches the error holds a partial record.
    WriteRenderConfig(writer);
    writer.WriteNativeEmbededObject(m_mesh_data);
    writer.WriteNativeEmbededObject(m_mesh_skeleton_data);
    write(m_mesh_skinning_data);
}

HairSimPartAsset::~HairSimPartAsset() {
    // Letting the group go may run its queued callbacks.
    Log::Guard("HairSimPartAsset.Destroy", [this] { ClearRuntimeData(); });
}

void HairSimPartAsset::OnDestroy() {
    ClearRuntimeData();
    // With the stored group gone too, a later AsyncBuildRuntimeData finds nothing to build and
    // just runs its callback.
    m_renderConfig.materialArrayData = nullptr;
}

void HairSimPartAsset::setMaterialArrayData(Ref<MaterialArrayData> value) {
    // The new reference is taken before the old one is released. Setting the group already held
    // thus takes its count from 1 to 2 and back to 1, never through 0, where it could be cleared
    // while still in use.
    if (value)
        value->AddRuntimeRefCount();
    // Releasing may clear the old group, which runs its queued callbacks, so this part is settled first.
    const Ref<MaterialArrayData> old = std::exchange(_MaterialArrayData, std::move(value));
    if (old)
        old->ReleaseRuntimeRefCount();
}

void HairSimPartAsset::AsyncBuildRuntimeData(const ResultBoxPtr& resultBox, Action callback) {
    const Ref<ADE::MaterialArrayDataEntity>& group = m_renderConfig.materialArrayData;
    if (!group || group->Length() == 0) {
        if (callback)
            callback();
        return;
    }
    // Raised before the old group is released in the next step, as that may run the completion of
    // an earlier build. If build 1 is still under way when this one becomes 2, the completion of
    // build 1 compares 1 with 2 and makes nothing.
    const std::uint32_t build = ++m_buildNumber;
    setMaterialArrayData(MakeRef<MaterialArrayData>(group));
    // Without a callback the materials are made as soon as the group's call returns, and a group
    // that is too short throws to the caller.
    if (!callback) {
        _MaterialArrayData->AsyncBuildRuntimeData(resultBox, nullptr);
        MakeMaterials();
        return;
    }

    // The wait is counted before the group's build starts, because its completion may run inside
    // that very call. The caller's callback is handed over last, by WaitAll.
    const auto waitCounter = std::make_shared<ABase::WaitCounter>();
    waitCounter->AddWaitCount();
    // A clear in the meantime destroyed what this build made, so its materials are not made again.
    const std::weak_ptr<HairSimPartAsset> weakSelf = weak_from_this();
    _MaterialArrayData->AsyncBuildRuntimeData(resultBox, [weakSelf, waitCounter, resultBox, build] {
        // The lock keeps the part alive while its materials are made. If the part is already gone,
        // the wait below still ends.
        const auto self = weakSelf.lock();
        try {
            if (self && self->m_buildNumber == build)
                self->MakeMaterials();
        } catch (...) {
            if (resultBox)
                resultBox->SetError(std::current_exception(), "MemoryError");
            else
                Log::Exception("HairSimPartAsset.AsyncBuildRuntimeData");
        }
        // Outside the try block, so that success, failure and an abandoned build all end the wait.
        waitCounter->RemoveWaitCount();
    });
    waitCounter->WaitAll(std::move(callback));
}

void HairSimPartAsset::MakeMaterials() {
    const MaterialArrayData& group = Require(_MaterialArrayData, "HairSimPartAsset.materialArrayData");
    const auto slots = RenderMaterials(m_renderConfig);
    // Checked before any slot is touched: a group of three items throws and leaves the present
    // materials in place. Items after the fourth are not used.
    if (group.Length() < std::ssize(slots))
        throw engine::OutOfRangeError(
            fmt::format("The hair part {} has {} materials, not {}", m_name, group.Length(), slots.size()));
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A rebuild without a clearing before it still holds the former copies, which are
        // destroyed here one by one as they are replaced.
        engine::DestroyImmediate(*slots[i]);
        *slots[i] = group.CreateInstance(i);
    }
}

void HairSimPartAsset::ClearRuntimeData() {
    // Comes first, so that a completion run by the group's release at the end already sees another
    // number and does not refill the slots.
    ++m_buildNumber;
    // Each slot is emptied as its material is destroyed. A second clearing, such as the
    // destructor's after OnDestroy, finds the slots null.
    for (Handle<engine::Material>* material : RenderMaterials(m_renderConfig))
        engine::DestroyImmediate(std::exchange(*material, nullptr));
    setMaterialArrayData(nullptr);
}

void HairSimPartAsset::WriteRenderConfig(AIO::ABinaryWriter& writer) const {
    m_renderConfig.WriteTo(writer);
}

void HairSimAuthoredPartAsset::WriteRenderConfig(AIO::ABinaryWriter& writer) const {
    // Bypasses the config's own WriteTo, which always throws, and writes what its ReadFrom
    // expects: the plain fields, then the group.
    RenderFields(FieldWriter(writer), m_renderConfig);
    writer.WriteEmbedObject(m_renderConfig.materialArrayData);
}

} // namespace HairSim
