#pragma once

#include "hair/SpringColliders.h"

#include <memory>
#include <optional>
#include <vector>

namespace SpringDynamics {

class SpringManager;
class SpringManagerData;
struct SpringBoneData;

/// The simulated end of a spring bone, in world space.
struct SpringTip {
    Vec3 current{0};
    Vec3 previous{0};
};

/// What moves a tip in one step; the scales are already applied.
struct SpringPull {
    /// The bone's rest direction towards its child, in world space.
    Vec3 restAxis{0};
    float length = 0;
    float stiffness = 0;
    /// Share of the last step's motion removed.
    float drag = 0;
    float gravity = 0;
    Vec3 force{0};
};

/// One step without a time step, for a bone at `position`: force, inertia and the length rule. The previous tip
/// becomes the current one of before the step.
void MoveTip(SpringTip& tip, Vec3 position, const SpringPull& pull);
/// Pushes the tip, of radius `tipRadius`, out of one collider and back to its length from `position`.
void CollideTip(Vec3& tip, Vec3 position, float length, float tipRadius, const SpringColliderShape& collider);
/// The world rotation that turns the rest pose `restRotation`, whose direction towards the child is `restAxis`, onto
/// the tip. Any zero direction leaves the rest pose.
inline Quat AimAtTip(Vec3 tip, Vec3 position, Vec3 restAxis, const Quat& restRotation) {
    return engine::FromToRotation(restAxis, tip - position) * restRotation;
}

/// Swings one hair bone towards a tip that keeps its distance from the bone and stays out of the colliders. Its
/// manager steps it; until the bone has started it is skipped.
class SpringBone final : public engine::Component {
public:
    /// Takes the record's radius, forces and strand place, and its colliders that the body's bones carry. A record
    /// without colliders keeps those the bone has.
    void SetData(const SpringBoneData& record, const BoneMap& hairBones, const BoneMap& bodyBones);
    /// The reverse, for authoring: the record names the bone and its colliders' bones.
    void GetData(SpringBoneData& record) const;
    /// Takes the rest pose and puts the tip on the child. Runs when the bone starts.
    void Reset();
    /// Starts the bone now if it has not: its manager needs the rest pose before it hands out the scales.
    void Begin();
    /// One step; nothing without a manager.
    void UpdateSpring(const Handle<SpringManager>& managerRef);
    /// Keeps the tip out of a ball of radius `r` around `projPoint`.
    void CheckCollider(Vec3 projPoint, float r);

    float normalizedStrandPos() const { return _NormalizedStrandPos; }
    void setNormalizedStrandPos(float value) { _NormalizedStrandPos = value; }
    float segmentLength() const { return springLength; }
    const SpringTip& tip() const { return m_tip; }
    /// The local rotation that each step starts from.
    const Quat& restLocalRotation() const { return localRotation; }

    Handle<Node> child;
    /// The bone's own direction towards its child.
    Vec3 boneAxis{-1, 0, 0};
    float radius = 0.03f;
    /// Keeps the manager's settings off this bone.
    bool isUseEachBoneForceSettings = false;
    float stiffnessForce = 0.01f;
    float dragForce = 0.4f;
    float gravityForce = 0.01f;
    /// The wind.
    Vec3 springForce{0};
    float springForceScale = 1;
    float stiffnessForceScale = 1;
    float gravityForceScale = 1;
    /// A destroyed collider counts as none.
    std::vector<Handle<VNCollider>> colliders;

private:
    void Start() override { Begin(); }

    float _NormalizedStrandPos = 1;
    float springLength = 0;
    Quat localRotation = engine::MakeQuat(0, 0, 0, 0);
    Handle<Node> trs;
    SpringTip m_tip;
};

/// Steps the spring bones of one hair after the scene has updated, parents before the bones after them in the list,
/// and hands them the settings' forces and scale curves when it starts. It shares the settings with the hair.
class SpringManager final : public engine::Component {
public:
    const std::shared_ptr<const SpringManagerData>& data() const { return _Data; }
    void setData(std::shared_ptr<const SpringManagerData> data) { _Data = std::move(data); }

    const std::vector<Handle<SpringBone>>& springBones() const { return m_springBones; }
    /// Bones given after the start are started and handed the settings at once.
    void setSpringBones(std::vector<Handle<SpringBone>> bones);

    /// Steps every bone once, in the list's order, as each frame does after the scene's update.
    void Step();
    /// The collider as the bones meet it in the world. Within a step each is worked out once, and again only when its
    /// bone has moved; none for a destroyed one.
    std::optional<SpringColliderShape> ColliderShape(const Handle<VNCollider>& collider);

    /// Each strand's scale curves, read at each bone's place along it. The strands are the children of the first
    /// bone's parent.
    void ApplyStrandBoneScaleCurveValues();
    /// The settings' stiffness, drag and gravity, to every bone that does not keep its own.
    void ApplyStrandBoneNoneScaleParams();
    void ApplyStrandBoneNoneScaleParam(float SpringBone::*field, float baseValue);

private:
    void Start() override;
    void LateUpdate() override;
    void HandOutSettings();

    /// A collider's shape in the step under way, and the world revision of its bone that it was worked out from.
    struct ColliderInStep {
        std::uint64_t collider = 0;
        std::uint64_t boneRevision = 0;
        std::optional<SpringColliderShape> shape;
    };

    std::vector<Handle<SpringBone>> m_springBones;
    std::shared_ptr<const SpringManagerData> _Data;
    bool m_started = false;
    /// Kept between steps for its room; emptied as each begins, since the colliders' sizes may change between them.
    std::vector<ColliderInStep> m_colliders;
    bool m_stepping = false;
};

/// Puts a spring bone on every hair bone that the settings name, except the root "Hair", and the manager of them on
/// `managerTransform`. Components already there are reused. A bone's child is the last of its children in the table.
Handle<SpringManager> SetupSpringBones(std::shared_ptr<const SpringManagerData> settings,
                                       const Handle<Node>& managerTransform, const BoneMap& hairBones,
                                       const BoneMap& bodyBones);

} // namespace SpringDynamics
