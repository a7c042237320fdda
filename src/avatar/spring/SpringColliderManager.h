#pragma once

#include "core/BoneMap.h"
#include "engine/scene/Component.h"

#include <memory>

namespace engine {
class GestureListener;
}

namespace SpringDynamics {

/// Keeps the spring hair's body colliders in step with the body's shape: the shoulder capsule takes its height from the
/// shoulder width, and the two head-crash bones copy the head line's scale. Forwards the screen's drags to
/// ScreenGestureCallback. Works on any object inside an avatar skeleton. Main thread only.
class SpringColliderManager : public engine::Component {
public:
    const BoneMap& boneMap() const { return _BoneMap; }
    /// Throws KeyNotFoundError when a shoulder-adjust bone, the shoulder or the head line is missing; the frames then
    /// leave the colliders alone until a map with all four is set.
    void setBoneMap(BoneMap map);

    /// Throws when the shoulder bone carries no capsule.
    void UpdateShoulderCollider();
    void UpdateHeadCollider();

    /// The height of the shoulder capsule for shoulder-adjust bones `width` apart.
    static constexpr float kShoulderHeightPerWidth = 2.3f;

private:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    bool HasRequiredBones() const;

    Handle<Node> _Bone_LeftShoulderAdj;
    Handle<Node> _Bone_RightShoulderAdj;
    Handle<Node> _Bone_Shoulder;
    Handle<Node> _Bone_HeadLine;
    Handle<Node> _Bone_Head_crash;
    Handle<Node> _Bone_Head_crash1;
    BoneMap _BoneMap;
    std::shared_ptr<engine::GestureListener> m_dragForwarder;
};

} // namespace SpringDynamics
