#pragma once

#include "core/BoneMap.h"
#include "core/Types.h"

#include <span>
#include <string>
#include <vector>

class VNAnimator;

namespace ADE {
class MeshDataEntity;
class MeshDiffDataEntity;
} // namespace ADE

namespace engine {
class SkinnedMeshRenderer;
}

/// The services of EngineHelper over the avatar's meshes and animators.
namespace EngineHelper {

/// Shows the mesh on the holder's child of that name, which is made when missing. Without a bone map, or with an empty
/// one, the bones are looked for under the holder.
Handle<engine::SkinnedMeshRenderer> AddSkinnedMeshRender(const Handle<Node>& holderTransform,
                                                         const std::string& meshGOName, ADE::MeshDataEntity& meshData,
                                                         ADE::MeshDiffDataEntity* meshDiffData = nullptr,
                                                         std::span<const std::vector<std::int32_t>> triangles = {},
                                                         const BoneMap* meshBoneMap = nullptr);

/// Fades the first layer to the start of the state, unless that state is playing and `hintLoop` is set. False without
/// an animator or a controller.
bool PlayAnimation(const Handle<VNAnimator>& animator, std::string_view animName, bool hintLoop);

} // namespace EngineHelper
