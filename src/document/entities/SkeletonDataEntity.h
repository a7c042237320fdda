#pragma once

#include "core/BoneMap.h"
#include "document/entities/AvatarAccessoryDataBase.h"
#include "document/entities/SharedArray.h"

#include <optional>

namespace ADE {

class MeshDataEntity;

/// A list of bones that the native library holds: the root first, parents before their children. Two bones with one
/// name hash make every operation that looks bones up throw DuplicateKeyError.
class SkeletonDataEntity final : public NativeDataEntity {
public:
    struct AvatarBone {
        std::string boneName;
        std::int32_t boneNameHash = 0;
        std::int32_t parentBoneNameHash = 0;
        Vec3 position{0};
        Quat rotation{0, 0, 0, 0};
        Vec3 scale{0};
    };
    using BonesMap = std::unordered_map<std::int32_t, AvatarBone>;

    struct TransformBone {
        Mat4 localMatrix{1};
        /// All zero for a bone that is neither the first nor has its parent in the skeleton.
        Mat4 localToWorldMatrix{0};
    };

    SkeletonDataEntity();
    /// Takes over the handle's reference.
    explicit SkeletonDataEntity(TessilHandle handle);

    /// Of the native skeleton.
    int boneCount() const;
    /// Read once and kept.
    SharedArray<AvatarBone> bones();
    void setBones(std::vector<AvatarBone> bones);
    /// Whether setBones also writes the native skeleton, as it does at first.
    void setNeedSyncToNative(bool needSync) { m_needSyncToNative = needSync; }
    std::shared_ptr<const BonesMap> bonesMap();

    /// Takes the bones from a hierarchy whose root has a parent. Leaves out the subtrees named `excludeXFormName` and,
    /// when `directlyRelatedBone` is given, whatever is neither above nor below it.
    void CopySkeleton(const Handle<Node>& rootXForm, std::string_view excludeXFormName = {},
                      const Handle<Node>& directlyRelatedBone = {});
    /// Makes a node for each bone that `existingBoneMap` lacks, fills `boneMap` with all of them and returns the root.
    /// Without an existing map it first destroys the hierarchy that an earlier call left under the parent.
    Handle<Node> CreateTransformSkeleton(const Handle<Node>& parentXForm, const BoneMap* existingBoneMap,
                                         BoneMap& boneMap);
    /// Poses the mapped nodes. False unless the parent, or a child of it, is named like the root bone.
    bool SetPose(const Handle<Node>& parentXForm, const BoneMap& boneMap);

    /// Skins positions in the vertex order of `meshData` with this pose.
    void BakeSkinVertPositions(std::span<Vec3> inoutPositions, MeshDataEntity& meshData);
    /// The same for the positions at `vertices` alone, with the table that BuildBoneMatrixTable made for the mesh.
    static void SkinVertPositions(std::span<Vec3> inoutPositions, std::span<const std::size_t> vertices,
                                  MeshDataEntity& meshData, const std::vector<Mat4>& boneMatrices);
    /// The skinning matrix of each named bone; the identity for one that this skeleton lacks.
    std::vector<Mat4> BuildBoneMatrixTable(std::span<const std::int32_t> boneNames, std::span<const Mat4> bindPoses);
    std::unordered_map<std::int32_t, TransformBone> BuildTransformBones();

private:
    bool m_needSyncToNative = true;
    std::optional<SharedArray<AvatarBone>> m_bones;
    std::shared_ptr<const BonesMap> m_bonesMap;
};

} // namespace ADE

/// Carries a skeleton through the runtime-data machinery; there is nothing to build.
class SkeletonData final : public RuntimeDataOf<ADE::SkeletonDataEntity> {
public:
    explicit SkeletonData(const Ref<ADE::SkeletonDataEntity>& dataEntity) : RuntimeDataOf(dataEntity) {}
};
