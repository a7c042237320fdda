/*
 * Turns an avatar's eye bones and root rotation into a level camera pose and applies it to the
 * main camera. HeadOf yields what Place takes, and Place yields what Aim takes; only Aim changes
 * the engine's state.
 */
#include "tools/scene/PortraitCamera.h"

#include "avatar/AvatarEx.h"
#include "avatar/BoneHashNameHelper.h"
#include "engine/graphics/Camera.h"
#include "engine/scene/Node.h"

namespace PortraitCamera {

Placement Place(const Head& head, float turn) {
    const Vec3 level(head.facing.x, 0, head.facing.z);
    // Normalising a zero vector would put NaN into the pose.
    if (glm::length(level) == 0)
        throw std::invalid_argument("A face that looks straight up or down has no front to photograph");
    // With eyes at (0, 1.5, 0), a facing of (0, -3, 2) and no turn, this is (0, 0, 1) and the
    // camera stands at (0, 1.5, 0.6).
    const Vec3 towardsCamera = engine::AngleAxis(turn, engine::kUp) * glm::normalize(level);
    return {head.eyes + kDistance * towardsCamera, engine::LookRotation(-towardsCamera)};
}

Head HeadOf(const AvatarEx& avatar) {
    const auto bone = [&](BoneHashNameHelper::Slot slot) {
        const auto found = avatar.mainBoneMap().find(BoneHashNameHelper::boneHashNameTable()[slot]);
        if (found == avatar.mainBoneMap().end() || !found->second)
            throw std::runtime_error("The avatar has no eyes to photograph");
        return found->second->position();
    };
    // The facing comes from the root, so turning the head alone does not swing the camera round.
    return {(bone(BoneHashNameHelper::LeftEye) + bone(BoneHashNameHelper::RightEye)) / 2.0f,
            Require(avatar.rootBone(), "The avatar's root").rotation() * engine::kForward};
}

void Aim(const Placement& placement) {
    engine::Camera& camera = Require(engine::Camera::main(), "The main camera");
    camera.node()->setPosition(placement.position);
    camera.node()->setRotation(placement.rotation);
    camera.setFieldOfView(kFieldOfView);
}

} // namespace PortraitCamera
