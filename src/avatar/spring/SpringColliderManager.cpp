/*
 * Resolves six bones once per bone map and then, on each Update, resizes the colliders that hang
 * on them. setBoneMap is the only place where the bone handles are filled; Start calls it with a
 * table built from this node when no map was set earlier. Both update steps read the handles, so a
 * failed setBoneMap turns Update into a no-op. Start and OnDestroy also bracket the life of the
 * drag listener.
 */
#include "avatar/spring/SpringColliderManager.h"

#include "avatar/BoneHashNameHelper.h"
#include "core/EngineHelper.h"
#include "engine/base/Error.h"
#include "engine/input/GestureRecognizer.h"
#include "engine/scene/Node.h"
#include "hair/SpringColliders.h"
#include "states/camera/ScreenGestureCallback.h"

#include <fmt/format.h>

namespace SpringDynamics {

namespace {

constexpr int kLeftShoulderAdj = BoneHashNameHelper::LeftShoulderAdj;
constexpr int kRightShoulderAdj = BoneHashNameHelper::RightShoulderAdj;
constexpr int kShoulder = BoneHashNameHelper::Shoulder;
// These two are slots of the same table as the named ones, but a skeleton may lack them, so they
// go through Optional.
constexpr int kHeadCrash = 81;
constexpr int kHeadCrash1 = 82;

std::int32_t SlotHash(int slot) {
    return BoneHashNameHelper::boneHashNameTable()[slot];
}

Handle<Node> Required(const BoneMap& map, int slot) {
    const auto found = map.find(SlotHash(slot));
    if (found == map.end())
        throw engine::KeyNotFoundError(
            fmt::format("SpringColliderManager: the bone {} is missing", BoneHashNameHelper::kBoneNames[slot]));
    return found->second;
}

Handle<Node> Optional(const BoneMap& map, int slot) {
    const auto found = map.find(SlotHash(slot));
    return found != map.end() ? found->second : nullptr;
}

class DragForwarder final : public engine::GestureListener {
public:
    void On_Drag(const engine::Gesture& gesture) override { ScreenGestureCallback::On_Drag(gesture); }
    void On_DragEnd(const engine::Gesture& gesture) override { ScreenGestureCallback::On_DragEnd(gesture); }
};

} // namespace

void SpringColliderManager::setBoneMap(BoneMap map) {
    BoneHashNameHelper::Init();
    _BoneMap = std::move(map);
    // The required handles are emptied first: if a lookup below throws, HasRequiredBones stays
    // false and no bone of the previous map is driven.
    _Bone_LeftShoulderAdj = _Bone_RightShoulderAdj = _Bone_Shoulder = _Bone_HeadLine = {};
    _Bone_LeftShoulderAdj = Required(_BoneMap, kLeftShoulderAdj);
    _Bone_RightShoulderAdj = Required(_BoneMap, kRightShoulderAdj);
    _Bone_Shoulder = Required(_BoneMap, kShoulder);
    _Bone_HeadLine = Required(_BoneMap, BoneHashNameHelper::HeadLine);
    _Bone_Head_crash = Optional(_BoneMap, kHeadCrash);
    _Bone_Head_crash1 = Optional(_BoneMap, kHeadCrash1);
}

bool SpringColliderManager::HasRequiredBones() const {
    // Handles: a bone destroyed since the map was taken counts as missing.
    return _Bone_LeftShoulderAdj && _Bone_RightShoulderAdj && _Bone_Shoulder && _Bone_HeadLine;
}

void SpringColliderManager::Start() {
    BoneHashNameHelper::Init();
    // A map set before Start is kept.
    if (_BoneMap.empty())
        setBoneMap(EngineHelper::BuildBoneTable(node(), "Root", true));
    m_dragForwarder = std::make_shared<DragForwarder>();
    engine::GestureRecognizer::instance().AddListener(m_dragForwarder);
}

void SpringColliderManager::OnDestroy() {
    // The recognizer is given the raw pointer, so the listener has to be removed before the reset.
    // It is null when Start never ran.
    if (m_dragForwarder)
        engine::GestureRecognizer::instance().RemoveListener(m_dragForwarder.get());
    m_dragForwarder.reset();
}

void SpringColliderManager::Update() {
    if (_BoneMap.empty() || !HasRequiredBones())
        return;
    UpdateShoulderCollider();
    UpdateHeadCollider();
}

void SpringColliderManager::UpdateShoulderCollider() {
    // Repeated here because this method is public and can be called without Update's check.
    if (!HasRequiredBones())
        return;
    const Handle<VNCapsuleCollider> capsule = _Bone_Shoulder->GetComponent<VNCapsuleCollider>();
    if (!capsule)
        throw engine::InvalidOperationError("SpringColliderManager: the shoulder bone has no capsule collider");
    // Shoulders 0.4 apart give a height of 2.3 * 0.4 = 0.92.
    capsule->height =
        kShoulderHeightPerWidth * glm::distance(_Bone_LeftShoulderAdj->position(), _Bone_RightShoulderAdj->position());
}

void SpringColliderManager::UpdateHeadCollider() {
    if (!_Bone_HeadLine)
        return;
    for (const Handle<Node>& crash : {_Bone_Head_crash, _Bone_Head_crash1})
        if (crash)
            crash->setLocalScale(_Bone_HeadLine->localScale());
}

} // namespace SpringDynamics
