/*
 * Keeps a skeleton as a list of bones, converts it to and from native data and scene nodes, and
 * skins vertices with it on the processor. The list is read from the native side on first use and
 * then cached; setBones replaces it and drops the map derived from it. Bones refer to their
 * parents by name hash, so a hash must be unique within a skeleton. The list must have parents
 * before their children, because node creation and the matrix pass both walk it once from front to
 * back.
 */
#include "document/entities/SkeletonDataEntity.h"

#include "document/entities/MeshDataEntity.h"
#include "document/entities/NativeExchange.h"
#include "engine/base/NameHash.h"
#include "engine/scene/Node.h"

#include <glm/gtc/type_ptr.hpp>

namespace ADE {
namespace {

using AvatarBone = SkeletonDataEntity::AvatarBone;

// A weight no larger than this counts as none in Skin.
constexpr float kSmallestWeight = 1e-5f;

template <class Value>
void AddBone(std::unordered_map<std::int32_t, Value>& map, const AvatarBone& bone, Value value) {
    // The hash is the only key, so two different names that hash alike are refused as well.
    if (!map.try_emplace(bone.boneNameHash, std::move(value)).second)
        throw engine::DuplicateKeyError("Two bones have the name hash of " + bone.boneName);
}

AvatarBone ReadBone(TessilHandle skeleton, std::uint32_t index) {
    NameBuffer name;
    // The layout only points at the buffer in `name`. Its nameCharCount goes in as the capacity
    // and is read afterwards as the length of the name.
    ADE_SkeletonBoneLayout layout{.name = name.units.data(), .nameCharCount = NameBuffer::kCapacity};
    ADE_SkeletonDataEntity_GetBone(skeleton, index, &layout);
    return {.boneName = name.Text(layout.nameCharCount),
            .boneNameHash = static_cast<std::int32_t>(layout.boneNameHash),
            .parentBoneNameHash = static_cast<std::int32_t>(layout.parentBoneNameHash),
            .position = glm::make_vec3(layout.position),
            .rotation = glm::make_quat(layout.rotation),
            .scale = glm::make_vec3(layout.scale)};
}

void WriteBones(TessilHandle skeleton, const std::vector<AvatarBone>& bones) {
    // Comes first, because the bones are then written by index.
    ADE_SkeletonDataEntity_SetBoneLength(skeleton, static_cast<std::uint32_t>(bones.size()));
    for (std::uint32_t index = 0; const AvatarBone& bone : bones) {
        ADE_SkeletonDataEntity_SetBoneFieldData(
            skeleton, index++, bone.boneName.c_str(), static_cast<std::uint32_t>(bone.boneNameHash),
            static_cast<std::uint32_t>(bone.parentBoneNameHash), glm::value_ptr(bone.position),
            glm::value_ptr(bone.rotation), glm::value_ptr(bone.scale));
    }
}

void CollectBones(const Handle<Node>& node, std::string_view excludedName, const Handle<Node>& related,
                  std::vector<AvatarBone>& bones) {
    // Leaves out everything below the node as well, since the children are visited further down.
    if (!excludedName.empty() && node->name() == excludedName)
        return;
    // Keeps the nodes that lead down to `related` and those below it; side branches are dropped
    // whole.
    if (related && !node->IsChildOf(related) && !related->IsChildOf(node))
        return;
    // A node goes in before its children, which gives the parent-first order the other methods
    // need. The parent is dereferenced, so the starting node must have one too.
    bones.push_back({.boneName = node->name(),
                     .boneNameHash = engine::NameHash(node->name()),
                     .parentBoneNameHash = engine::NameHash(node->parent()->name()),
                     .position = node->localPosition(),
                     .rotation = node->localRotation(),
                     .scale = node->localScale()});
    for (const Handle<Node>& child : node->children())
        CollectBones(child, excludedName, related, bones);
}

/// Not Node::Find, to which a name from a file would be a path.
Handle<Node> ChildNamed(const Node& parent, std::string_view name) {
    const auto found =
        std::ranges::find_if(parent.children(), [name](const Handle<Node>& child) { return child->name() == name; });
    return found != parent.children().end() ? *found : nullptr;
}

void Pose(Node& node, const AvatarBone& bone) {
    node.setLocalPosition(bone.position);
    node.setLocalRotation(bone.rotation);
    node.setLocalScale(bone.scale);
}

Vec3 Skin(Vec3 position, const engine::BoneWeight& weights, const std::vector<Mat4>& boneMatrices) {
    Vec3 sum(0);
    // Stops at the first slot with a negligible weight, so the slots must be filled from the
    // front, without gaps. The sum is not normalised: weights of 0.6 and 0.3 give 0.9 of the
    // blended position, and a vertex without weights lands at the origin.
    for (std::size_t slot = 0; slot < weights.weight.size() && weights.weight[slot] > kSmallestWeight; ++slot)
        sum += weights.weight[slot] * engine::TransformPoint(boneMatrices.at(weights.boneIndex[slot]), position);
    return sum;
}

} // namespace

SkeletonDataEntity::SkeletonDataEntity() : SkeletonDataEntity(ADE_SkeletonDataEntity_New()) {}

SkeletonDataEntity::SkeletonDataEntity(TessilHandle handle) : NativeDataEntity(handle, "SkeletonDataEntity") {}

// Asks the native side, not the cached list.
int SkeletonDataEntity::boneCount() const {
    if (!nativeHandle())
        throw engine::NullReferenceError("AvatarSkeletonData.bones wrong for null _NativeHandle!");
    return static_cast<int>(ADE_SkeletonDataEntity_GetBoneLength(nativeHandle()));
}

SharedArray<AvatarBone> SkeletonDataEntity::bones() {
    // Tests whether the list was read, not whether it has bones, so a skeleton without bones is
    // read just once.
    if (!m_bones) {
        std::vector<AvatarBone> read(boneCount());
        for (std::uint32_t index = 0; index < read.size(); ++index)
            read[index] = ReadBone(nativeHandle(), index);
        m_bones.emplace(std::move(read));
    }
    return *m_bones;
}

void SkeletonDataEntity::setBones(std::vector<AvatarBone> bones) {
    // Must come before the move below, which takes the bones out of the parameter.
    if (m_needSyncToNative)
        WriteBones(nativeHandle(), bones);
    // Puts a new array in place, so arrays handed out earlier keep the old bones.
    m_bones.emplace(std::move(bones));
    m_bonesMap = nullptr;
}

// Callers share ownership of the map, so theirs outlives a later setBones, with the old bones in
// it.
std::shared_ptr<const SkeletonDataEntity::BonesMap> SkeletonDataEntity::bonesMap() {
    if (!m_bonesMap) {
        BonesMap map;
        for (const AvatarBone& bone : bones())
            AddBone(map, bone, bone);
        m_bonesMap = std::make_shared<const BonesMap>(std::move(map));
    }
    return m_bonesMap;
}

// Scene hierarchies

void SkeletonDataEntity::CopySkeleton(const Handle<Node>& rootXForm, std::string_view excludeXFormName,
                                      const Handle<Node>& directlyRelatedBone) {
    std::vector<AvatarBone> collected;
    CollectBones(rootXForm, excludeXFormName, directlyRelatedBone, collected);
    setBones(std::move(collected));
}

// Hangs each bone on the node of its parent if the loop has met that already, otherwise on
// parentXForm. The result is the existing child with the first bone's name when nodes are reused,
// or else the first top node created here.
Handle<Node> SkeletonDataEntity::CreateTransformSkeleton(const Handle<Node>& parentXForm,
                                                         const BoneMap* existingBoneMap, BoneMap& boneMap) {
    const SharedArray<AvatarBone> allBones = bones();
    if (allBones.empty()) {
        boneMap.clear();
        return {};
    }
    // Refuses duplicate names before the scene is touched.
    bonesMap();

    Handle<Node> root = ChildNamed(*parentXForm, allBones[0].boneName);
    // Without bones to reuse, an earlier skeleton with the same root name is replaced. It is
    // detached first, so that it is no longer a child of parentXForm, and `root` is emptied so
    // that the loop can set the new one.
    if (root && !existingBoneMap) {
        root->SetParent(nullptr);
        engine::Destroy(std::exchange(root, nullptr));
    }

    BoneMap nodes;
    for (const AvatarBone& bone : allBones) {
        // A reused node keeps its pose and parent, but is entered in the map so that new bones can
        // hang on it.
        if (existingBoneMap && existingBoneMap->contains(bone.boneNameHash)) {
            nodes[bone.boneNameHash] = existingBoneMap->at(bone.boneNameHash);
            continue;
        }
        const auto parent = nodes.find(bone.parentBoneNameHash);
        const bool isTop = parent == nodes.end();
        const Handle<Node> node = Node::Create(bone.boneName, isTop ? parentXForm : parent->second);
        Pose(*node, bone);
        nodes[bone.boneNameHash] = node;
        if (isTop && !root)
            root = node;
    }
    // Assigned at the end, so boneMap may be the very map that existingBoneMap points to.
    boneMap = std::move(nodes);
    return root;
}

bool SkeletonDataEntity::SetPose(const Handle<Node>& parentXForm, const BoneMap& boneMap) {
    const SharedArray<AvatarBone> allBones = bones();
    if (allBones.empty())
        return false;
    const std::string& rootName = allBones[0].boneName;
    // The given node may be the skeleton's root itself or the parent of it.
    if (parentXForm->name() != rootName && !ChildNamed(*parentXForm, rootName))
        return false;
    for (const AvatarBone& bone : allBones) {
        // Bones without a node are passed over and do not change the result.
        if (const auto node = boneMap.find(bone.boneNameHash); node != boneMap.end())
            Pose(*node->second, bone);
    }
    return true;
}

// Skinning on the processor

std::unordered_map<std::int32_t, SkeletonDataEntity::TransformBone> SkeletonDataEntity::BuildTransformBones() {
    const SharedArray<AvatarBone> allBones = bones();
    std::unordered_map<std::int32_t, TransformBone> transforms;
    for (const AvatarBone& bone : allBones) {
        const Mat4 local = engine::TRS(bone.position, bone.rotation, bone.scale);
        // The first bone starts with its local matrix as its world matrix, the others with zero
        // until the second pass. A later bone whose parent is not in the list keeps the zero
        // matrix.
        AddBone(transforms, bone, TransformBone{local, transforms.empty() ? local : Mat4(0)});
    }
    // Uses the parent's world matrix as it stands at that moment, hence the parent-first order.
    // With shifts of 1, 2 and 3 along x down a chain, the world shifts become 1, 3 and 6.
    for (const AvatarBone& bone : allBones) {
        if (const auto parent = transforms.find(bone.parentBoneNameHash); parent != transforms.end()) {
            TransformBone& own = transforms.at(bone.boneNameHash);
            own.localToWorldMatrix = parent->second.localToWorldMatrix * own.localMatrix;
        }
    }
    return transforms;
}

std::vector<Mat4> SkeletonDataEntity::BuildBoneMatrixTable(std::span<const std::int32_t> boneNames,
                                                           std::span<const Mat4> bindPoses) {
    // Surplus bind poses are ignored.
    if (bindPoses.size() < boneNames.size())
        throw engine::OutOfRangeError("A bone has no bind pose.");
    const auto transforms = BuildTransformBones();
    // A bone of the mesh that this skeleton lacks keeps the identity, which leaves positions
    // unmoved.
    std::vector<Mat4> table(boneNames.size(), Mat4(1));
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The bind pose takes a vertex from mesh space into the bone's space, and the world matrix
        // takes it on to the posed place.
        if (const auto bone = transforms.find(boneNames[i]); bone != transforms.end())
            table[i] = bone->second.localToWorldMatrix * bindPoses[i];
    }
    return table;
}

// Expects positions in the bind pose and overwrites them. When it throws for lack of weights, the
// positions before that one have been skinned already.
void SkeletonDataEntity::BakeSkinVertPositions(std::span<Vec3> inoutPositions, MeshDataEntity& meshData) {
    const std::vector<Mat4> boneMatrices = BuildBoneMatrixTable(meshData.boneNames(), meshData.bindPoses());
    const auto weights = meshData.boneWeights();
    for (std::size_t i = 0; i < inoutPositions.size(); ++i) {
        if (i >= weights.size())
            throw engine::OutOfRangeError("A position has no bone weights.");
        inoutPositions[i] = Skin(inoutPositions[i], weights[i], boneMatrices);
    }
}

// Skins just the listed vertices, with a matrix table that the caller can build once and use for
// several calls. An index listed twice is skinned twice, the second time from its moved position.
void SkeletonDataEntity::SkinVertPositions(std::span<Vec3> inoutPositions, std::span<const std::size_t> vertices,
                                           MeshDataEntity& meshData, const std::vector<Mat4>& boneMatrices) {
    const auto weights = meshData.boneWeights();
    for (const std::size_t i : vertices) {
        if (i >= weights.size() || i >= inoutPositions.size())
            throw engine::OutOfRangeError("A position has no bone weights.");
        inoutPositions[i] = Skin(inoutPositions[i], weights[i], boneMatrices);
    }
}

} // namespace ADE
