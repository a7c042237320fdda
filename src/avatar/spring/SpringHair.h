#pragma once

#include "avatar/spring/SpringHairSimulation.h"
#include "core/BoneMap.h"
#include "document/entities/AvatarAccessoryDataBase.h"
#include "engine/graphics/Mesh.h"
#include "engine/scene/Component.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AvatarEx;
class AvatarHairData;

namespace ADE {
class MeshDataEntity;
class MeshDiffDataEntity;
} // namespace ADE
namespace AModules {
class MeshHairShape;
}
namespace engine {
class AnimationCurve;
class Mesh;
class MeshRenderer;
class TextAsset;
} // namespace engine

namespace SpringDynamics {

class SpringManagerData;

/// Moves the strands of a spring mesh hair on the GPU and draws the skinned mesh with a plain renderer whose material
/// reads the simulated vertex buffers. A scene places it, with a stored hair entity as `hairDataText` or through
/// Initialize. Main thread only.
class SpringHair : public engine::Component {
public:
    static constexpr int kMaxStrandCount = 96;
    static constexpr int kMaxBoneCountPerStrand = 32;
    static constexpr int kBufferCount = 23;

    /// GPU elements.
    struct StrandInfo {
        std::int32_t boneCount = 0;
        std::int32_t rootBoneIndex = 0;
    };
    struct BoneSimulationParams {
        float lengthAlpha = 0;
        float damping = 0;
        float gravity = 0;
        float followHeadMoveStrength = 0;
        std::int32_t localShapeIterateCount = 0;
        float stiffnessForLocal = 0;
        float stiffnessForGlobal = 0;
        float backLeftRightSwayDamp = 0;
        float backLeftRightSwaySpeedLimit = 0;
        float boneRadius = 0;
    };
    static_assert(sizeof(StrandInfo) == 8 && sizeof(BoneSimulationParams) == 40);

    /// The buffer slots, in the order of `RuntimeData::buffers`.
    enum Slot {
        StrandInfos,
        HairVertexPositions,
        HairVertexPositionsPrev,
        InitialHairPositions,
        InitialHairRotations,
        GlobalRotations,
        InterpolationPositions,
        InterpolationRotations,
        HairRestLength,
        HairRefVecsInLocalFrame,
        HairRefRotationsInLocalFrame,
        VertSimulationParams,
        RuntimeInertias,
        Unbound,
        BoneBindPoses,
        BoneWorldMatrixes,
        MeshTransformedPositions,
        MeshTransformedNormals,
        MeshTransformedTangents,
        MeshPositions,
        MeshNormals,
        MeshTangents,
        MeshBoneWeights,
    };
    /// The name each slot is bound under; the slot that no kernel reads has none.
    static const std::array<const char*, kBufferCount>& BufferNames();

    /// The GPU data of one hair. Comes from and returns to SpringHairPool.
    class RuntimeData {
    public:
        RuntimeData() = default;
        ~RuntimeData() { Destroy(); }
        RuntimeData(const RuntimeData&) = delete;
        RuntimeData& operator=(const RuntimeData&) = delete;

        void Hibernate();
        void Bind(const Handle<SpringHair>& hair);
        /// Releases every buffer and the simulation.
        void Destroy();

        const Handle<engine::ComputeBuffer>& buffer(int slot) const { return buffers.at(slot); }

        std::int32_t dataHash = 0;
        std::array<Owned<engine::ComputeBuffer>, kBufferCount> buffers;
        int numOfTotalStrands = 0;
        int maxNumOfBonesPerStrand = 0;
        int numOfTotalStrandBones = 0;
        std::vector<StrandInfo> strandInfosCache;
        std::unique_ptr<SpringHairSimulation> simulation;
        /// The first fill's mesh vertex count, which later refits must match.
        int meshVertexCount = 0;

        /// For each hair bone, in the head line's space: the point that it cannot move farther from than its reach,
        /// which for a strand bone is its strand's first bone and the length of the chain between them.
        std::vector<Vec3> boneAnchors;
        std::vector<float> boneReaches;
        /// The mesh's bind poses, as the kernels read them, and its weights.
        std::vector<Mat4> bindPoses;
        std::vector<engine::BoneWeight> boneWeights;
        /// Where the mesh can be, in the head line's space, wherever the simulation takes the strands.
        std::optional<engine::Bounds> reach;

        /// Finds `reach` for the mesh at these rest positions.
        void FindReach(std::span<const Vec3> positions);
    };

    /// Builds everything; the head is fitted only when the avatar and both head meshes are given. Throws when the hair
    /// has no wind settings or more strands than the table holds.
    void Initialize(const Ref<AvatarHairData>& hairData, const Handle<AvatarEx>& avatarEx,
                    const Ref<ADE::MeshDataEntity>& genFaceHeadMeshData,
                    const Ref<ADE::MeshDiffDataEntity>& genFaceHeadDiffMeshData);
    /// Refits the mesh during head editing; nothing without an avatar or the first fill.
    void EditUpdateHairLineMesh(bool headMeshChanged, const Ref<ADE::MeshDataEntity>& headMesh,
                                const Ref<ADE::MeshDiffDataEntity>& headMeshDiff);
    void AutoSetupColliders();
    void CheckAndSyncSimulationParamsBuffers();
    void Clear();

    const Ref<AvatarHairData>& hairData() const { return _HairData.ref(); }
    void setHairData(const Ref<AvatarHairData>& value);
    RuntimeData* runtimeData() const { return _RuntimeData.get(); }
    SpringHairSimulation* simulation() const { return _RuntimeData ? _RuntimeData->simulation.get() : nullptr; }
    const Handle<engine::Mesh>& hairMesh() const { return _InternalHairMesh; }
    const Handle<engine::MeshRenderer>& hairMeshRenderer() const { return _InternalMeshRenderer; }
    const Handle<Node>& hipsBone() const { return _HipsBone; }
    const Handle<Node>& shoulderBone() const { return _ShoulderBone; }
    Handle<engine::ComputeBuffer> getResultVertexCBPosition() const;
    Handle<engine::ComputeBuffer> getResultVertexCBNormal() const;

    Handle<Node> avatarRootTransform;
    /// A stored hair entity, read when the component starts unless hair data was given first.
    std::string hairDataText;
    /// The hair that `hairDataText` holds, its runtime data not yet built; null when it is empty.
    Ref<AvatarHairData> ReadHairDataText() const;
    /// The colliders set up on the body bones.
    std::vector<Handle<VNCollider>> hairColliders;
    /// The avatar's bones; built from `avatarRootTransform` when empty.
    BoneMap bodyBoneMap;
    float frameLimitRemainTime = 2;

private:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override { Clear(); }

    void SetupStrands();
    void SetupRenderer();
    void FitHairMesh(AModules::MeshHairShape& shape, const Ref<ADE::MeshDataEntity>& head,
                     const Ref<ADE::MeshDiffDataEntity>& headDiff);

    /// Gives the renderer the box where the simulation can take the mesh this frame.
    void UpdateBounds();

    std::unique_ptr<RuntimeData> _RuntimeData;
    Handle<AvatarEx> _AvatarEx;
    RuntimeRef<AvatarHairData> _HairData;
    Ref<ADE::MeshDiffDataEntity> _CurHairMeshDiffData;
    Ref<AModules::MeshHairShape> _EditMeshHairShape;
    Owned<engine::Mesh> _InternalHairMesh;
    Handle<Node> _InternalMeshNode;
    Handle<engine::MeshRenderer> _InternalMeshRenderer;
    Handle<Node> _HipsBone;
    Handle<Node> _ShoulderBone;
    Handle<Node> _HeadLineBone;
};

/// Makes a per-strand settings array hold at least `strandCount` entries, filling only the added ones.
void CheckStrandsFloats(std::vector<float>& values, int strandCount, float defaultValue);
void CheckStrandsIntegers(std::vector<std::int32_t>& values, int strandCount, std::int32_t defaultValue);
/// The same for curves; every curve of fewer than two keys becomes the two-key curve from `startValue` to `endValue`.
void CheckStrandsCurve(std::vector<std::optional<engine::AnimationCurve>>& curves, int strandCount, float startValue,
                       float endValue);

/// The strands of a hair skeleton: one at every bone whose parent is the first bone, running to the next.
struct SpringHairStrands {
    std::vector<SpringHair::StrandInfo> strands;
    int maxNumOfBonesPerStrand = 0;
};
/// Throws OutOfRangeError for more than 96 strands.
SpringHairStrands FindSpringHairStrands(std::span<const std::int32_t> boneHashes,
                                        std::span<const std::int32_t> parentHashes);

/// The runtime data of the spring hairs, which it may keep per hair for the next use. Main thread only.
namespace SpringHairPool {
std::unique_ptr<SpringHair::RuntimeData> Alloc(const AvatarHairData& hairData);
void Free(std::unique_ptr<SpringHair::RuntimeData> data);
std::int32_t CalchDataHash(const AvatarHairData& hairData);
/// Destroys every kept runtime data: the first step of the application's quit.
void OnApplicationQuit();
} // namespace SpringHairPool

} // namespace SpringDynamics
