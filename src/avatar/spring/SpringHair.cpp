/*
 * Builds the simulated hair of one style and draws it from GPU buffers. Initialize fits the mesh
 * to the head, takes a RuntimeData from SpringHairPool, fills its buffers from the skeleton
 * (SetupStrands) and from the mesh (SetupRenderer), and only then creates or rebinds the
 * simulation that works on them. LateUpdate steps that simulation and hands the resulting vertex
 * buffers to the material. EditUpdateHairLineMesh refits the source positions in place, and Clear
 * gives the RuntimeData back. The component owns its RuntimeData alone; the pool holds only data
 * that no hair is using.
 */
#include "avatar/spring/SpringHair.h"

#include "avatar/AvatarEx.h"
#include "avatar/BoneHashNameHelper.h"
#include "core/AsyncResultBox.h"
#include "core/EngineHelper.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MaterialData.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/base/Time.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/math/AnimationCurve.h"
#include "engine/scene/Node.h"
#include "hair/SpringColliders.h"
#include "hair/SpringCollidersData.h"
#include "hair/SpringManagerData.h"
#include "io/Utility.h"
#include "shaping/Shapers.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

namespace SpringDynamics {

using ADE::MeshDataEntity;
using ADE::MeshDiffDataEntity;

namespace {

constexpr const char* kReplaceKeyword = "_KEYWORDVERTEXREPLACE_PNT";
constexpr const char* kInternalMeshName = "__InternalMesh";
/// What a strand may stretch beyond its rest lengths as the constraints and the colliders settle it, as a share of
/// its reach and in metres.
constexpr float kStretchShare = 0.1f;
constexpr float kStretchMetres = 0.02f;

// Twelve bytes per element whatever alignment Vec3 has, so the stride taken from sizeof is that of
// three tight floats.
struct Packed3 {
    float x, y, z;
};

template <class T>
Owned<engine::ComputeBuffer> MakeBuffer(std::span<const T> elements, int count) {
    // At least one element is allocated even for an empty array, so the buffer always exists; with
    // nothing to upload its content is left unset. Elements past the count are cut off.
    Owned<engine::ComputeBuffer> buffer = engine::Create<engine::ComputeBuffer>(std::max(count, 1), int(sizeof(T)));
    if (!elements.empty())
        buffer->SetData(elements.first(std::min<std::size_t>(elements.size(), std::max(count, 1))));
    return buffer;
}

template <class T>
Owned<engine::ComputeBuffer> MakeBuffer(const std::vector<T>& elements) {
    return MakeBuffer(std::span<const T>(elements), int(elements.size()));
}

std::vector<Packed3> Pack(std::span<const Vec3> values) {
    std::vector<Packed3> packed(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        packed[i] = {values[i].x, values[i].y, values[i].z};
    return packed;
}

Vec4 ToVector(const Quat& q) {
    // The order is x, y, z, w, unlike Quat's constructor, which takes w first. The identity is
    // therefore (0, 0, 0, 1) in the buffers and Quat(1, 0, 0, 0) in this code.
    return {q.x, q.y, q.z, q.w};
}

/// A stored rotation of zeros is the identity.
Quat Normalized(const Quat& q) {
    const float length = glm::length(q);
    return length > 0 ? q / length : Quat(1, 0, 0, 0);
}

int NextPowerOfTwo(int value) {
    // 5 gives 8 and 8 stays 8. Zero and negative values give 1 before the cast to unsigned could
    // turn them into huge ones.
    return value <= 1 ? 1 : int(std::bit_ceil(unsigned(value)));
}

// Process-wide state behind SpringHairPool. The map owns idle runtime data by data hash; data in
// use has been moved out of it.
struct PoolState {
    std::map<std::int32_t, std::unique_ptr<SpringHair::RuntimeData>> _DataMap;
    /// Nothing fills it, so that every freed runtime data is destroyed.
    std::optional<std::set<std::int32_t>> _CachableDatas;
    // Cleared for good by OnApplicationQuit; from then on Free destroys whatever it is given.
    bool _PoolEnabled = true;
};

} // namespace

const std::array<const char*, SpringHair::kBufferCount>& SpringHair::BufferNames() {
    // The array's size is fixed by kBufferCount, so a surplus name fails to compile, while a
    // missing one would silently leave a null pointer at the end.
    static const std::array<const char*, kBufferCount> kNames{
        "g_StrandInfos",
        "g_HairVertexPositions",
        "g_HairVertexPositionsPrev",
        "g_InitialHairPositions",
        "g_InitialHairRotations",
        "g_GlobalRotations",
        "g_InterpolationPositions",
        "g_InterpolationRotations",
        "g_HairRestLength",
        "g_HairRefVecsInLocalFrame",
        "g_HairRefRotationsInLocalFrame",
        "g_VertSimulationParams",
        "g_RuntimeInertias",
        "",
        "g_BoneBindPoses",
        "g_BoneWorldMatrixes",
        "g_MeshTransformedPositions",
        "g_MeshTransformedNormals",
        "g_MeshTransformedTangents",
        "g_MeshPositions",
        "g_MeshNormals",
        "g_MeshTangents",
        "g_MeshBoneWeights",
    };
    return kNames;
}

// Runtime data

void SpringHair::RuntimeData::Hibernate() {
    if (simulation)
        simulation->Hibernate();
}

void SpringHair::RuntimeData::Bind(const Handle<SpringHair>& hair) {
    if (simulation)
        simulation->Bind(hair);
}

// Finds a box, in the head line's space, that holds the vertices however the strands swing. Each
// vertex adds one part per bone that weighs on it; with weights that sum to one, the blended
// position lies between those parts and so inside their union. It reads bindPoses, boneWeights,
// boneAnchors and boneReaches, which must be filled before the call. Without poses or with too few
// weights, reach stays empty and UpdateBounds leaves the mesh's bounds alone.
void SpringHair::RuntimeData::FindReach(std::span<const Vec3> positions) {
    reach.reset();
    if (bindPoses.empty() || boneWeights.size() < positions.size())
        return;
    engine::Bounds box{};
    bool first = true;
    // The first part replaces the box instead of joining it; otherwise the default box at the
    // origin would always be included.
    const auto add = [&](const engine::Bounds& part) {
        box =
            first ? part : engine::Bounds::FromMinMax(glm::min(box.min(), part.min()), glm::max(box.max(), part.max()));
        first = false;
    };
    for (std::size_t v = 0; v < positions.size(); ++v) {
        const auto& bones = boneWeights[v].boneIndex;
        const auto& weights = boneWeights[v].weight;
        // As the kernel does, a vertex without weight follows its first bone.
        const bool weightless = std::ranges::none_of(weights, [](float weight) { return weight > 0; });
        for (std::size_t slot = 0; slot < bones.size(); ++slot) {
            if (!(weights[slot] > 0) && !(weightless && slot == 0))
                continue;
            Mat4 bind = bindPoses[std::clamp<std::size_t>(bones[slot], 0, bindPoses.size() - 1)];
            // SetupRenderer stored the skeleton index as a float here, so it is rounded: 7.0 + 0.5
            // truncates to 7.
            const int bone = int(bind[0][3] + 0.5f);
            const bool mapped = bind[1][3] > 0.5f;
            // The two borrowed cells go back to zero so that the matrix is a plain affine pose
            // again before it transforms a point.
            bind[0][3] = 0;
            bind[1][3] = 0;
            const Vec3 inBone = engine::TransformPoint(bind, positions[v]);
            if (!mapped || bone < 0 || bone >= int(boneAnchors.size())) {
                // It follows the head line rigidly.
                add(engine::Bounds{inBone});
                continue;
            }
            // The bone can be at most its chain length away from the strand's first bone, and the
            // vertex at most its own distance from the bone, whatever the rotations. A chain of
            // 0.25 and a vertex 0.05 out give 0.3, padded to 0.3 * 1.1 + 0.02 = 0.35.
            const float radius = boneReaches[bone] + glm::length(inBone);
            add({boneAnchors[bone], Vec3(radius * (1 + kStretchShare) + kStretchMetres)});
        }
    }
    if (!first)
        reach = box;
}

void SpringHair::RuntimeData::Destroy() {
    for (Owned<engine::ComputeBuffer>& buffer : buffers)
        buffer.Reset();
    // Null when the simulation's own Initialize threw, since the component stores it only after
    // that succeeds.
    if (simulation)
        simulation->Clear();
    simulation.reset();
}

// Settings arrays

void CheckStrandsFloats(std::vector<float>& values, int strandCount, float defaultValue) {
    // Only pads. Stored values stay, and an array longer than the strand count is not shortened.
    if (int(values.size()) < strandCount)
        values.resize(strandCount, defaultValue);
}

void CheckStrandsIntegers(std::vector<std::int32_t>& values, int strandCount, std::int32_t defaultValue) {
    if (int(values.size()) < strandCount)
        values.resize(strandCount, defaultValue);
}

// Leaves every entry holding a curve, so that callers may dereference them without a check.
void CheckStrandsCurve(std::vector<std::optional<engine::AnimationCurve>>& curves, int strandCount, float startValue,
                       float endValue) {
    if (int(curves.size()) >= strandCount) {
        // A stored array may hold a strand without a curve; it gets the default, as the CPU bones keep theirs.
        for (std::optional<engine::AnimationCurve>& curve : curves)
            if (!curve)
                curve = engine::AnimationCurve::EaseInOut(0, startValue, 1, endValue);
        return;
    }
    // The array was too short. Stored curves and the newly added ones all pass through
    // CheckCreateCurve below, not just the added tail.
    curves.resize(strandCount);
    for (std::optional<engine::AnimationCurve>& curve : curves) {
        if (!curve)
            curve.emplace();
        EngineHelper::CheckCreateCurve(*curve, startValue, endValue);
    }
}

// Splits a flat bone list into strands. Bone 0 is the root, and a strand runs from one child of
// the root up to the next, so the bones must be stored strand after strand. With six bones where 1
// and 4 are children of the root, the strands are {3 bones, from 1} and {2 bones, from 4}; the
// longest run of 3 rounds up to a maximum of 4. That bone 1 is a child of the root is taken for
// granted here; SetupStrands checks it.
SpringHairStrands FindSpringHairStrands(std::span<const std::int32_t> boneHashes,
                                        std::span<const std::int32_t> parentHashes) {
    SpringHairStrands result;
    const int boneCount = int(boneHashes.size());
    int longest = 0;
    for (int i = 1; i < boneCount;) {
        int end = i + 1;
        while (end < boneCount && parentHashes[end] != boneHashes[0])
            ++end;
        // Checked before the push, so exactly kMaxStrandCount strands are accepted. SetupStrands
        // copies the result into a table of that fixed size and relies on this limit.
        if (int(result.strands.size()) == SpringHair::kMaxStrandCount)
            throw engine::OutOfRangeError(fmt::format("SpringHair: more than {} strands", SpringHair::kMaxStrandCount));
        const int run = end - i;
        // A run longer than the limit is cut in its count only; the scan still continues at the
        // run's end, so the surplus bones do not become a strand of their own.
        result.strands.push_back({std::min(run, SpringHair::kMaxBoneCountPerStrand), i});
        longest = std::max(longest, run);
        i = end;
    }
    // The longest run is measured uncut, and rounding up may also pass the limit, hence the clamp
    // after it.
    result.maxNumOfBonesPerStrand = std::min(NextPowerOfTwo(longest), SpringHair::kMaxBoneCountPerStrand);
    return result;
}

// The component

void SpringHair::setHairData(const Ref<AvatarHairData>& value) {
    _HairData = RuntimeRef<AvatarHairData>(value);
}

// Null before a successful Initialize and after Clear, so callers should not hold on to it across
// a rebuild.
Handle<engine::ComputeBuffer> SpringHair::getResultVertexCBPosition() const {
    return _RuntimeData ? _RuntimeData->buffer(MeshTransformedPositions) : nullptr;
}

Handle<engine::ComputeBuffer> SpringHair::getResultVertexCBNormal() const {
    return _RuntimeData ? _RuntimeData->buffer(MeshTransformedNormals) : nullptr;
}

Ref<AvatarHairData> SpringHair::ReadHairDataText() const {
    if (hairDataText.empty())
        return nullptr;
    const Ref<ADE::AvatarHairDataEntity> entity = MakeRef<ADE::AvatarHairDataEntity>();
    ABase::Utility::ReadFromFileBytes(
        *entity, ByteView(reinterpret_cast<const std::uint8_t*>(hairDataText.data()), hairDataText.size()));
    return MakeRef<AvatarHairData>(entity);
}

// Covers hair that carries its data as text and was not given any from outside. Data set earlier
// wins over the text.
void SpringHair::Start() {
    if (_HairData || hairDataText.empty())
        return;
    const auto box =
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::QuitApp);
    // Cannot be null here, because the empty text was ruled out above.
    const Ref<AvatarHairData> data = ReadHairDataText();
    setHairData(data);
    data->AsyncBuildRuntimeData(box);
    // Without an avatar and a head the fitting step is skipped, and the mesh keeps its stored
    // vertices.
    Initialize(data, {}, nullptr, nullptr);
    box->CheckAndProcessError();
}

// Rebuilds from scratch. Null or incomplete data leaves the component cleared, with nothing to
// simulate or draw. The order of the steps matters: the bone map feeds the colliders and the bone
// lookups, the fitted vertices feed SetupRenderer, and the simulation comes last because it works
// on the finished buffers.
void SpringHair::Initialize(const Ref<AvatarHairData>& hairData, const Handle<AvatarEx>& avatarEx,
                            const Ref<MeshDataEntity>& head, const Ref<MeshDiffDataEntity>& headDiff) {
    Clear();
    if (!hairData || !hairData->skeletonData() || !hairData->springManagerData())
        return;
    setHairData(hairData);
    // A map supplied by the caller, or left from an earlier build, is used as it is.
    if (bodyBoneMap.empty())
        bodyBoneMap = EngineHelper::BuildBoneTable(avatarRootTransform ? avatarRootTransform : node(), "Root", true);
    AutoSetupColliders();
    BoneHashNameHelper::Init();
    auto bodyBone = [&](int slot) {
        const auto found = bodyBoneMap.find(BoneHashNameHelper::boneHashNameTable()[slot]);
        // Falls back to this component's own node, so neither bone handle is null when the body
        // lacks the bone or it was destroyed.
        return found != bodyBoneMap.end() && found->second ? found->second : node();
    };
    _HipsBone = bodyBone(BoneHashNameHelper::Hips);
    _ShoulderBone = bodyBone(75);

    if (avatarEx && head && headDiff && hairData->meshHairData()) {
        // Kept for EditUpdateHairLineMesh, which does nothing unless both the avatar and the
        // fitted difference are present.
        _AvatarEx = avatarEx;
        _CurHairMeshDiffData = MakeRef<MeshDiffDataEntity>();
        auto shape = MakeRef<AModules::MeshHairShape>();
        shape->Initialize(*hairData->meshHairData(), *_CurHairMeshDiffData);
        FitHairMesh(*shape, head, headDiff);
    }

    std::unique_ptr<RuntimeData> data = SpringHairPool::Alloc(*hairData);
    // Stays valid after the move below, since only the ownership changes hands.
    RuntimeData* raw = data.get();
    _RuntimeData = std::move(data);
    // Must run before SetupRenderer, whose call to FindReach reads the anchors and reaches written
    // here.
    SetupStrands();
    SetupRenderer();
    if (!raw->simulation) {
        // Kept only once it is sound, so that a failure is raised once and no later frame steps it.
        auto simulation = std::make_unique<SpringHairSimulation>();
        simulation->Initialize(Handle<SpringHair>(this));
        raw->simulation = std::move(simulation);
    } else {
        raw->Bind(Handle<SpringHair>(this));
    }
}

// Moves the hairline to the head first, then applies the avatar's primary data, and last copies
// the result into _CurHairMeshDiffData, from which the vertices are read. A null head or
// difference skips only the first step. _AvatarEx and _CurHairMeshDiffData must be set.
void SpringHair::FitHairMesh(AModules::MeshHairShape& shape, const Ref<MeshDataEntity>& head,
                             const Ref<MeshDiffDataEntity>& headDiff) {
    if (head && headDiff)
        shape.UpdateShapeMeshWithHeadMesh(*head, *headDiff);
    shape.UpdateMesh(*_AvatarEx->avatarData()->primaryData());
    _CurHairMeshDiffData->UpdateFromNative();
}

// Walks the skeleton once and uploads the strands' rest state, leaving CPU copies of what
// FindReach and the parameter upload need.
void SpringHair::SetupStrands() {
    RuntimeData& data = *_RuntimeData;
    // Runtime data that already has strands also has these buffers, so they are not built twice.
    if (data.numOfTotalStrands > 0)
        return;
    const auto bones = _HairData->skeletonData()->bones();
    const int boneCount = int(bones.size());
    // A lone root has no strand.
    if (boneCount < 2)
        return;
    // FindSpringHairStrands starts its first strand at bone 1 unconditionally, so a skeleton laid
    // out otherwise is turned away with no strands set.
    if (bones[1].parentBoneNameHash != bones[0].boneNameHash) {
        Log::Warning("No strand bone found.");
        return;
    }
    std::vector<std::int32_t> hashes(boneCount), parents(boneCount);
    for (int i = 0; i < boneCount; ++i) {
        hashes[i] = bones[i].boneNameHash;
        parents[i] = bones[i].parentBoneNameHash;
    }
    SpringHairStrands strands = FindSpringHairStrands(hashes, parents);
    data.numOfTotalStrandBones = boneCount;
    data.numOfTotalStrands = int(strands.strands.size());
    data.maxNumOfBonesPerStrand = strands.maxNumOfBonesPerStrand;
    data.strandInfosCache = strands.strands;
    // The table always has the full size; entries past the last strand keep their default values.
    std::vector<StrandInfo> table(kMaxStrandCount);
    std::copy(strands.strands.begin(), strands.strands.end(), table.begin());
    data.buffers[StrandInfos] = MakeBuffer(table);

    std::vector<Vec3> positions(boneCount, Vec3(0)), localVectors(boneCount, Vec3(0));
    std::vector<Vec4> rotations(boneCount, Vec4(0, 0, 0, 1)), localRotations(boneCount, Vec4(0, 0, 0, 1));
    std::vector<float> restLengths(boneCount, 0);
    const Vec3 rootPosition = bones[0].position;
    const Quat rootRotation = Normalized(bones[0].rotation);
    positions[0] = rootPosition;
    rotations[0] = ToVector(rootRotation);
    localVectors[0] = rootPosition;
    localRotations[0] = rotations[0];
    // The root itself never leaves its place, so it keeps its own position and a reach of zero.
    data.boneAnchors.assign(boneCount, rootPosition);
    data.boneReaches.assign(boneCount, 0);
    for (const StrandInfo& strand : strands.strands) {
        // Every strand starts again from the root's frame, because its first bone is the root's
        // direct child.
        Vec3 p = rootPosition;
        Quat q = rootRotation;
        float along = 0;
        for (int k = 0; k < strand.boneCount; ++k) {
            const int bone = strand.rootBoneIndex + k;
            const Quat r = Normalized(bones[bone].rotation);
            // A bone's offset is given in its parent's frame, so the position is advanced with q
            // before q takes on this bone's own rotation.
            p += q * bones[bone].position;
            q = Normalized(q * r);
            positions[bone] = p;
            rotations[bone] = ToVector(q);
            localVectors[bone] = bones[bone].position;
            localRotations[bone] = ToVector(r);
            // The distance to the next bone, with zero for the last counted one. Three bones each
            // offset by 0.1 have rest lengths 0.1, 0.1, 0 and reaches 0, 0.1, 0.2.
            restLengths[bone] = k + 1 < strand.boneCount ? glm::length(bones[bone + 1].position) : 0.0f;
            // The entry read here was written above in the pass for k = 0, so the position has to
            // be stored before the anchor.
            data.boneAnchors[bone] = positions[strand.rootBoneIndex];
            data.boneReaches[bone] = along;
            along += restLengths[bone];
        }
        // The bones past the counted ones only follow; their frames are still needed for that.
        const int end = &strand == &strands.strands.back() ? boneCount : (&strand + 1)->rootBoneIndex;
        // Empty for a strand that was not cut. The running length still equals the reach of the
        // last counted bone, because that bone's rest length is zero.
        for (int bone = strand.rootBoneIndex + strand.boneCount; bone < end; ++bone) {
            localVectors[bone] = bones[bone].position;
            localRotations[bone] = ToVector(Normalized(bones[bone].rotation));
            // Beyond the strand's last simulated bone, as far again as it sits from the one before.
            along += glm::length(bones[bone].position);
            data.boneAnchors[bone] = positions[strand.rootBoneIndex];
            data.boneReaches[bone] = along;
        }
    }
    // Current, previous and interpolated positions all start from the same rest pose, so there is
    // no difference between them that could be taken for motion.
    const std::vector<Packed3> packed = Pack(positions);
    data.buffers[HairVertexPositions] = MakeBuffer(packed);
    data.buffers[HairVertexPositionsPrev] = MakeBuffer(packed);
    data.buffers[InitialHairPositions] = MakeBuffer(packed);
    data.buffers[InitialHairRotations] = MakeBuffer(rotations);
    data.buffers[GlobalRotations] = MakeBuffer(rotations);
    data.buffers[InterpolationPositions] = MakeBuffer(packed);
    data.buffers[InterpolationRotations] = MakeBuffer(rotations);
    data.buffers[HairRestLength] = MakeBuffer(restLengths);
    data.buffers[HairRefVecsInLocalFrame] = MakeBuffer(Pack(localVectors));
    data.buffers[HairRefRotationsInLocalFrame] = MakeBuffer(localRotations);
    // Depends on the bone count, the strand count and the cached strands set above.
    CheckAndSyncSimulationParamsBuffers();
}

// Writes the style's settings out as one parameter record per bone. The buffers are created once
// and the records rewritten on each call, so it can be called again after a setting changes.
void SpringHair::CheckAndSyncSimulationParamsBuffers() {
    if (!_RuntimeData || !_HairData)
        return;
    const std::shared_ptr<SpringManagerData> settings = _HairData->springManagerData();
    if (!settings)
        return;
    RuntimeData& data = *_RuntimeData;
    const int boneCount = std::max(data.numOfTotalStrandBones, 1);
    if (!data.buffers[VertSimulationParams]) {
        // The stride of 40 is the ten four-byte fields of BoneSimulationParams filled below; it
        // must change together with that struct.
        data.buffers[VertSimulationParams] = engine::Create<engine::ComputeBuffer>(boneCount, 40);
        data.buffers[RuntimeInertias] = engine::Create<engine::ComputeBuffer>(boneCount, 16);
        data.buffers[Unbound] = engine::Create<engine::ComputeBuffer>(boneCount, 16);
    }
    const int strands = data.numOfTotalStrands;
    // A reference to the style's own settings: the padding below changes their arrays for everyone
    // who shares them.
    SpringManagerData& s = *settings;
    CheckStrandsCurve(s.gravityForceScaleCurves, strands, 1, 1);
    CheckStrandsCurve(s.stiffnessForceScaleCurves, strands, 0.7f, 0.7f);
    CheckStrandsFloats(s.stiffnessForGlobalShapes, strands, 0.6f);
    CheckStrandsFloats(s.stiffnessRangeForGlobalShapes, strands, 0.1f);
    CheckStrandsFloats(s.dampings, strands, 0.3f);
    CheckStrandsIntegers(s.localShapeIterateCounts, strands, 3);
    CheckStrandsFloats(s.backLeftRightSwayDamps, strands, 1);
    CheckStrandsFloats(s.backLeftRightSwaySpeedLimits, strands, 0.05f);
    CheckStrandsCurve(s.boneRadiusCurves, strands, 0, 0);

    // Bones outside the counted part of a strand, the root among them, keep the default record.
    std::vector<BoneSimulationParams> params(boneCount);
    for (int i = 0; i < strands; ++i) {
        const StrandInfo& strand = data.strandInfosCache[i];
        const int n = strand.boneCount;
        for (int j = 0; j < n; ++j) {
            // Position along the strand from 0 at its first bone to 1 at its last: five bones get
            // 0, 0.25, 0.5, 0.75 and 1. The maximum avoids dividing by zero for a strand of one
            // bone, which gets 0.
            const float t = float(j) / float(std::max(1, n - 1));
            BoneSimulationParams& p = params[strand.rootBoneIndex + j];
            p.lengthAlpha = t;
            p.damping = s.dampings[i];
            p.gravity = s.gravityForce * s.gravityForceScaleCurves[i]->Evaluate(t);
            p.followHeadMoveStrength = s.followHeadMoveStrength;
            p.localShapeIterateCount = s.localShapeIterateCounts[i];
            p.stiffnessForLocal = s.stiffnessForceScaleCurves[i]->Evaluate(t);
            // A switch, not a strength: 1 for bones within the range and 0 beyond it. With a range
            // of 0.1, five bones get 1, 0, 0, 0, 0. The small margin keeps a bone that sits
            // exactly on the limit inside despite rounding, so a range of 0 still holds the first
            // bone.
            p.stiffnessForGlobal = t < s.stiffnessRangeForGlobalShapes[i] + 0.0001f ? 1.0f : 0.0f;
            p.backLeftRightSwayDamp = s.backLeftRightSwayDamps[i];
            p.backLeftRightSwaySpeedLimit = s.backLeftRightSwaySpeedLimits[i];
            p.boneRadius = s.boneRadiusCurves[i]->Evaluate(t);
        }
    }
    data.buffers[VertSimulationParams]->SetData(params);
}

// The mesh buffers belong to the runtime data and are built once for it; the child node, the
// engine mesh and the renderer belong to this component and are made on each call. A style without
// a base mesh gets neither.
void SpringHair::SetupRenderer() {
    RuntimeData& data = *_RuntimeData;
    const Ref<ADE::MeshHairDataEntity> meshHair = _HairData->meshHairData();
    const Ref<MeshDataEntity> mesh = meshHair ? meshHair->baseMeshData() : nullptr;
    if (!mesh)
        return;
    // This buffer stands for the whole group, since all of them are created together below.
    if (!data.buffers[MeshBoneWeights]) {
        const auto weights = mesh->boneWeights();
        const auto bindPoses = mesh->bindPoses();
        const auto boneNames = mesh->boneNames();
        const auto vertices = mesh->vertices();
        const int vertexCount = int(vertices.size());
        const int poseCount = std::max(int(bindPoses.size()), 1);

        // Each bind pose carries its skeleton bone in its bottom row (see the simulation's shader). A mesh bone of the
        // body follows the head line on the GPU, so its pose there is made relative to the head line's.
        const auto bones = _HairData->skeletonData()->bones();
        BoneHashNameHelper::Init();
        const auto headLine = bodyBoneMap.find(BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::HeadLine]);
        _HeadLineBone = headLine != bodyBoneMap.end() ? headLine->second : nullptr;
        // World to head line as it is now; identity without a head line.
        const Mat4 toHeadLine =
            headLine != bodyBoneMap.end() && headLine->second ? headLine->second->worldToLocalMatrix() : Mat4(1);
        std::vector<Mat4> poses(bindPoses.begin(), bindPoses.end());
        // At least one pose must exist, because the weights are clamped to poseCount - 1 and every
        // vertex needs a pose to index.
        poses.resize(poseCount, Mat4(1));
        for (int b = 0; b < int(poses.size()); ++b) {
            if (b >= int(boneNames.size()))
                continue;
            const auto inSkeleton = std::find_if(bones.begin(), bones.end(),
                                                 [&](const auto& bone) { return bone.boneNameHash == boneNames[b]; });
            if (inSkeleton != bones.end()) {
                // Skeleton bone 7 is stored as 7 in the first cell and 1 in the second. The second
                // cell is needed because an index of 0 alone could not be told from a pose with no
                // skeleton bone. Whoever uses the pose as a matrix has to clear both cells first,
                // as FindReach does.
                poses[b][0][3] = float(inSkeleton - bones.begin());
                poses[b][1][3] = 1;
            } else if (const auto body = bodyBoneMap.find(boneNames[b]); body != bodyBoneMap.end() && body->second) {
                // Read from right to left: mesh to bone, bone to world, world to head line. The
                // body's pose at this moment is baked in, so later movement of that bone relative
                // to the head line does not reach the hair.
                poses[b] = toHeadLine * body->second->localToWorldMatrix() * poses[b];
            }
        }
        std::vector<ADE::MeshDataEntity::AvatarBoneWeight> clamped(weights.begin(), weights.end());
        // A mesh with fewer weights than vertices is filled up with default entries, so that every
        // vertex has one.
        clamped.resize(vertexCount);
        for (auto& w : clamped)
            for (std::int32_t* index : {&w.boneIndex0, &w.boneIndex1, &w.boneIndex2, &w.boneIndex3})
                *index = std::clamp(*index, 0, poseCount - 1);

        std::vector<Vec3> positions(vertices.begin(), vertices.end());
        if (_CurHairMeshDiffData) {
            const auto fitted = _CurHairMeshDiffData->vertices();
            // A fitted set of another size would not match the weights and normals, so the stored
            // vertices are used instead.
            if (int(fitted.size()) == vertexCount)
                positions.assign(fitted.begin(), fitted.end());
        }
        std::vector<Vec3> normals(mesh->normals().begin(), mesh->normals().end());
        // Vertices without a normal or tangent get a fixed one, so that all vertex buffers have
        // the same length.
        normals.resize(vertexCount, Vec3(0, 0, 1));
        std::vector<Vec4> tangents(mesh->tangents().begin(), mesh->tangents().end());
        tangents.resize(vertexCount, Vec4(1, 0, 0, 1));

        data.meshVertexCount = vertexCount;
        // FindReach works on these CPU copies, also later when the hairline is edited, so they are
        // set before it is called.
        data.bindPoses = poses;
        data.boneWeights.assign(clamped.begin(), clamped.end());
        data.FindReach(positions);
        data.buffers[MeshBoneWeights] = MakeBuffer(clamped);
        data.buffers[BoneBindPoses] = MakeBuffer(poses);
        data.buffers[BoneWorldMatrixes] = engine::Create<engine::ComputeBuffer>(poseCount, int(sizeof(Mat4)));
        data.buffers[MeshPositions] = MakeBuffer(Pack(positions));
        data.buffers[MeshNormals] = MakeBuffer(Pack(normals));
        data.buffers[MeshTangents] = MakeBuffer(tangents);
        // The result buffers start as the unskinned mesh, so they hold sensible data before the
        // first simulation step.
        data.buffers[MeshTransformedPositions] = MakeBuffer(Pack(positions));
        data.buffers[MeshTransformedNormals] = MakeBuffer(Pack(normals));
        data.buffers[MeshTransformedTangents] = MakeBuffer(tangents);
    }

    // The child has an identity local transform, so its mesh space equals this node's space, into
    // which the kernels skin.
    _InternalMeshNode = Node::Create(kInternalMeshName, node());
    _InternalMeshNode->setLocalPosition(Vec3(0));
    _InternalMeshNode->setLocalRotation(Quat(1, 0, 0, 0));
    _InternalMeshNode->setLocalScale(Vec3(1));
    _InternalHairMesh = engine::Create<engine::Mesh>();
    mesh->SetToEngineStaticMesh(_InternalHairMesh);
    // Needs the engine mesh created above. The vertices move on the GPU, so the bounds must come
    // from the reach; those of the static mesh would get swinging hair culled while it is still in
    // view.
    UpdateBounds();
    _InternalMeshRenderer = EngineHelper::GetComponent<engine::MeshRenderer>(_InternalMeshNode);
    _InternalMeshRenderer->setSharedMesh(_InternalHairMesh);
    const Ref<MaterialArrayData>& group = _HairData->materialDatas();
    // Only the first material of the group is used.
    const Ref<MaterialData> material = group && group->Length() > 0 ? group->Item(0) : nullptr;
    if (material && material->runtimeMaterial()) {
        // Set on the shared runtime material itself, not on a copy, so other users of that
        // material see the keyword too.
        material->runtimeMaterial()->EnableKeyword(kReplaceKeyword);
        _InternalMeshRenderer->setSharedMaterial(material->runtimeMaterial());
    }
}

void SpringHair::UpdateBounds() {
    if (!_InternalHairMesh || !_RuntimeData || !_RuntimeData->reach)
        return;
    // The kernels skin the mesh from the head line's space into this node's.
    const Handle<Node> headLine = _HeadLineBone ? _HeadLineBone : node();
    // Head line to world to this node. Both can move between frames, so the box is derived anew
    // from the unchanged reach instead of being moved along.
    _InternalHairMesh->setBounds(
        _RuntimeData->reach->Transformed(node()->worldToLocalMatrix() * headLine->localToWorldMatrix()));
}

// Does nothing once Clear has given the runtime data away.
void SpringHair::LateUpdate() {
    if (!_RuntimeData)
        return;
    UpdateBounds();
    if (SpringHairSimulation* simulation = _RuntimeData->simulation.get()) {
        float step = engine::Time::deltaTime();
        // While the limit runs, the simulation gets a fixed step, but the remaining time falls by
        // the real one. With 0.03 left and frames of 0.016, two frames use 0.025 (leaving 0.014,
        // then -0.002) and the third uses 0.016 again.
        if (frameLimitRemainTime > 0) {
            frameLimitRemainTime -= step;
            step = 0.025f;
        }
        simulation->DoUpdate(step);
    }
    if (_InternalMeshRenderer) {
        // Null when the style's data had no runtime material; the hair is then simulated without
        // buffers being handed on.
        if (const Handle<engine::Material> material = _InternalMeshRenderer->sharedMaterial()) {
            material->SetBuffer("g_VertexPositions", _RuntimeData->buffers[MeshTransformedPositions]);
            material->SetBuffer("g_VertexNormals", _RuntimeData->buffers[MeshTransformedNormals]);
            material->SetBuffer("g_VertexTangents", _RuntimeData->buffers[MeshTransformedTangents]);
        }
    }
}

// Refits the hair while the face is being edited, without rebuilding strands or simulation. Only
// the source positions and the reach change.
void SpringHair::EditUpdateHairLineMesh(bool headMeshChanged, const Ref<MeshDataEntity>& head,
                                        const Ref<MeshDiffDataEntity>& headDiff) {
    // Without the avatar and the fitted difference of Initialize there is nothing to refit.
    if (!_RuntimeData || !_RuntimeData->buffers[MeshPositions] || !_AvatarEx || !_CurHairMeshDiffData || !_HairData ||
        !_HairData->meshHairData())
        return;
    // The first edit builds the shape and always fits it to the head. It is kept until Clear, so
    // later edits can skip the head step when the head mesh did not change.
    if (!_EditMeshHairShape) {
        _EditMeshHairShape = MakeRef<AModules::MeshHairShape>();
        _EditMeshHairShape->Initialize(*_HairData->meshHairData(), *_CurHairMeshDiffData);
        FitHairMesh(*_EditMeshHairShape, head, headDiff);
        _CurHairMeshDiffData->UpdateSubstractInfo();
    } else {
        FitHairMesh(*_EditMeshHairShape, headMeshChanged ? head : nullptr, headDiff);
    }
    const auto vertices = _CurHairMeshDiffData->GetVertidces(true);
    // The position buffer was sized for meshVertexCount, so a set of any other size is not
    // uploaded.
    if (int(vertices.size()) != _RuntimeData->meshVertexCount)
        return;
    _RuntimeData->buffers[MeshPositions]->SetData(Pack(vertices));
    // The vertices' distances from their bones have changed; the next LateUpdate turns the new
    // reach into bounds.
    _RuntimeData->FindReach(std::vector<Vec3>(vertices.begin(), vertices.end()));
}

// A missing resource or an empty list leaves the present colliders in place; other load errors
// reach the caller.
void SpringHair::AutoSetupColliders() {
    Ref<SpringCollidersData> list;
    try {
        list = SpringCollidersData::LoadFromResource("Face/hair_colliders");
    } catch (const engine::FileNotFoundError&) {
        return;
    }
    // Needs bodyBoneMap, which Initialize fills before calling this.
    if (list)
        hairColliders = list->SetupColliders(bodyBoneMap);
}

// Can be called repeatedly and before any build. _HairData, the body bone map and the colliders
// stay.
void SpringHair::Clear() {
    if (_RuntimeData) {
        // The simulation is put to rest while its buffers still exist, because Free may destroy
        // them. The move leaves _RuntimeData null, which makes LateUpdate and the buffer getters
        // stop using it.
        _RuntimeData->Hibernate();
        SpringHairPool::Free(std::move(_RuntimeData));
    }
    if (_InternalMeshNode)
        engine::DestroyImmediate(_InternalMeshNode);
    _InternalMeshNode = {};
    _InternalMeshRenderer = {};
    _InternalHairMesh.Reset();
    _CurHairMeshDiffData = nullptr;
    _EditMeshHairShape = nullptr;
    _AvatarEx = {};
}

// The pool

namespace SpringHairPool {

// The key under which runtime data can be reused: the base mesh's guid and four of the spring
// settings. Other settings do not change it. Data with neither mesh nor settings hashes the empty
// text.
std::int32_t CalchDataHash(const AvatarHairData& hairData) {
    std::string text;
    if (const Ref<ADE::MeshHairDataEntity> meshHair = hairData.meshHairData())
        if (const Ref<MeshDataEntity> mesh = meshHair->baseMeshData())
            text = mesh->guid();
    if (const std::shared_ptr<SpringManagerData> s = hairData.springManagerData())
        text += fmt::format("{}{}{}{}", s->stiffnessForce, s->dragForce, s->gravityForce, s->followHeadMoveStrength);
    // FNV-1a.
    std::uint32_t hash = 2166136261u;
    for (const char c : text)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return std::int32_t(hash);
}

// Hands over sole ownership. A kept entry is removed from the map, so two hairs of the same style
// never work on the same buffers; a second one gets new, empty data, which the setup methods then
// fill.
std::unique_ptr<SpringHair::RuntimeData> Alloc(const AvatarHairData& hairData) {
    PoolState& pool = Global<PoolState>();
    const std::int32_t hash = CalchDataHash(hairData);
    if (pool._PoolEnabled)
        if (auto found = pool._DataMap.find(hash); found != pool._DataMap.end()) {
            std::unique_ptr<SpringHair::RuntimeData> data = std::move(found->second);
            pool._DataMap.erase(found);
            return data;
        }
    auto data = std::make_unique<SpringHair::RuntimeData>();
    // Stored so that Free can find the key again without the hair data.
    data->dataHash = hash;
    return data;
}

// Takes ownership in every case: the data is either kept for reuse or destroyed. Null is accepted.
void Free(std::unique_ptr<SpringHair::RuntimeData> data) {
    if (!data)
        return;
    PoolState& pool = Global<PoolState>();
    if (pool._PoolEnabled && pool._CachableDatas && pool._CachableDatas->contains(data->dataHash)) {
        // Copied first, since the data may already have been moved into the map when the message
        // needs the hash.
        const std::int32_t hash = data->dataHash;
        if (!pool._DataMap.try_emplace(hash, std::move(data)).second)
            throw engine::DuplicateKeyError(fmt::format("SpringHairPool.Free: {} is kept already", hash));
        return;
    }
    data->Destroy();
}

void OnApplicationQuit() {
    // The pool is switched off before it is emptied, so hair cleared afterwards is destroyed and
    // not kept again.
    PoolState& pool = Global<PoolState>();
    pool._PoolEnabled = false;
    pool._CachableDatas.reset();
    // The map is swapped for an empty one first, so nothing half destroyed can be found in it
    // during the loop.
    for (auto& kept : std::exchange(pool._DataMap, {}))
        kept.second->Destroy();
}

} // namespace SpringHairPool

} // namespace SpringDynamics
