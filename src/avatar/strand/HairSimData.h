#pragma once

#include "core/BoneMap.h"
#include "core/Types.h"
#include "document/entities/AvatarStrandHairDataEntity.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Component;
}

namespace HairSim {

class HairSimCollisionAsset;

/// The working set of one shown strand hair: the hair data and collision file, the avatar's bones under "Root", and a
/// skinning matrix for each bind pose of the hair, refreshed every frame. It holds the hair data (with a runtime
/// reference) and the collision file until uninitializeData. Main thread only.
class HairSimData {
public:
    /// False, keeping nothing, without an object or a hair. The matrices are identities until the first updateData.
    bool initializeData(const Handle<engine::Component>& object, const Ref<AvatarStrandHairData>& asset,
                        std::shared_ptr<HairSimCollisionAsset> collision_asset);
    /// The bones in the subtree of the object's nearest ancestor named "Root", itself included, by name hash; the
    /// first bone of a hash in depth-first order wins. Empty when no ancestor has that name.
    void collectFullBonesTransform();
    /// Each matrix becomes the object's local-to-world matrix times its inverse bind pose, and `m_root_jump` the move
    /// of that matrix since the update before (the identity at the first). The time step is not read.
    void updateData(float dt);
    void uninitializeData();

    /// The bone of a name hash; none when it is not in the table or has been destroyed since.
    Handle<Node> FindBone(std::int32_t nameHash) const;
    /// The rule of every skinning matrix computed on the CPU: the bone's local-to-world matrix times `bindPose`, or
    /// the identity when the bone is not found.
    Mat4 SkinningMatrix(std::int32_t nameHash, const Mat4& bindPose, bool& found) const;
    /// The object's node; none without an object.
    Handle<Node> objectNode() const;
    /// The hair's stored record; none once the hair is let go.
    const Ref<ADE::AvatarStrandHairDataEntity>& entity() const;

    Handle<engine::Component> m_object;
    RuntimeRef<AvatarStrandHairData> m_asset;
    std::shared_ptr<HairSimCollisionAsset> m_collision_asset;
    std::vector<Mat4> m_BoneSkinningMatrix_RawDatas;
    /// What takes the object's local-to-world matrix of the update before to that of the last one: the jump of the
    /// strands' roots, turn included, which the simulation carries down the strands.
    Mat4 m_root_jump{1};
    std::optional<Mat4> m_last_object_to_world;
    /// Handed to the simulation; nothing sets them.
    float m_bun_side_weight = 0;
    float m_bun_upper_weight = 0;
    BoneMap m_namehash_to_bone_transform;
};

} // namespace HairSim
