/*
 * Gathers what one strand hair needs from the scene: a table from bone name hash to node, and
 * matrices that follow the object. initializeData fills the table once, updateData refreshes the
 * matrices and the object's jump between updates, and other code looks bones up through FindBone
 * and SkinningMatrix. Bones added or renamed later are found only after collectFullBonesTransform
 * runs again.
 */
#include "avatar/strand/HairSimData.h"

#include "avatar/BoneHashNameHelper.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "hair/HairSimCollisionAsset.h"

namespace HairSim {

namespace {

constexpr std::string_view kRootBoneName = "Root";

void CollectBones(const Handle<Node>& bone, BoneMap& bones) {
    // try_emplace leaves an existing entry alone, so a parent wins over a descendant with the same
    // hash.
    bones.try_emplace(BoneHashNameHelper::GetBoneNameHash(bone->name()), bone);
    for (const Handle<Node>& child : std::vector(bone->children())) {
        if (child)
            CollectBones(child, bones);
    }
}

} // namespace

bool HairSimData::initializeData(const Handle<engine::Component>& object, const Ref<AvatarStrandHairData>& asset,
                                 std::shared_ptr<HairSimCollisionAsset> collision_asset) {
    if (!object || !asset)
        return false;
    m_object = object;
    m_asset = asset;
    m_collision_asset = std::move(collision_asset);
    const Ref<ADE::AvatarStrandHairDataEntity>& hair = entity();
    // Without a stored record the list is empty, which makes updateData return at once.
    m_BoneSkinningMatrix_RawDatas.assign(hair ? hair->m_bone_bind_matrix_inverses.size() : 0, Mat4(1));
    collectFullBonesTransform();
    return true;
}

void HairSimData::collectFullBonesTransform() {
    m_namehash_to_bone_transform.clear();
    Handle<Node> root = objectNode();
    // The search begins at the object's own node, so that node may be the root itself.
    while (root && root->name() != kRootBoneName)
        root = root->parent();
    if (root)
        CollectBones(root, m_namehash_to_bone_transform);
}

void HairSimData::updateData(float /*dt*/) {
    if (m_BoneSkinningMatrix_RawDatas.empty())
        return;
    const Handle<Node> node = objectNode();
    const Ref<ADE::AvatarStrandHairDataEntity>& hair = entity();
    if (!node || !hair)
        return;
    const Mat4& objectToWorld = node->localToWorldMatrix();
    // For example, an object that moved from x = 2 to x = 5 gives a translation by 3. The old
    // matrix must be read before the next line replaces it.
    m_root_jump = m_last_object_to_world ? objectToWorld * glm::inverse(*m_last_object_to_world) : Mat4(1);
    m_last_object_to_world = objectToWorld;
    for (std::size_t i = 0; i < m_BoneSkinningMatrix_RawDatas.size(); ++i)
        m_BoneSkinningMatrix_RawDatas[i] = objectToWorld * hair->m_bone_bind_matrix_inverses.at(i);
}

void HairSimData::uninitializeData() {
    m_namehash_to_bone_transform.clear();
    m_object = nullptr;
    m_asset = nullptr;
    m_collision_asset = nullptr;
    m_BoneSkinningMatrix_RawDatas.clear();
    m_root_jump = Mat4(1);
    // Forgotten so that a later reuse starts with no jump, not with the leap from the old object's
    // place.
    m_last_object_to_world.reset();
}

Handle<Node> HairSimData::FindBone(std::int32_t nameHash) const {
    const auto found = m_namehash_to_bone_transform.find(nameHash);
    return found != m_namehash_to_bone_transform.end() ? found->second : nullptr;
}

Mat4 HairSimData::SkinningMatrix(std::int32_t nameHash, const Mat4& bindPose, bool& found) const {
    const Handle<Node> bone = FindBone(nameHash);
    found = bool(bone);
    return bone ? bone->localToWorldMatrix() * bindPose : Mat4(1);
}

Handle<Node> HairSimData::objectNode() const {
    return m_object ? m_object->node() : nullptr;
}

const Ref<ADE::AvatarStrandHairDataEntity>& HairSimData::entity() const {
    // Never destroyed, so the returned reference stays valid even during shutdown.
    static const auto& kNone = *new Ref<ADE::AvatarStrandHairDataEntity>();
    return m_asset ? m_asset->dataEntity() : kNone;
}

} // namespace HairSim
