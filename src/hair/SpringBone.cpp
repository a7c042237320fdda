/*
 * Simulates hair as a chain of bones, each swinging towards a tip that has inertia. Setup puts
 * spring bones on the named hair bones, picks the child that each one aims at and gives the list
 * to a manager. When the manager starts, it starts the bones first and then hands out forces and
 * curve scales. In each late update it steps the bones in list order: a bone takes its rest pose
 * under its parent, moves its tip, pushes it out of the colliders and turns to face it. Collider
 * shapes are shared between the bones through the manager for the length of one step.
 */
#include "hair/SpringBone.h"

#include "avatar/BoneHashNameHelper.h"
#include "engine/base/NameHash.h"
#include "engine/scene/Node.h"
#include "hair/SpringManagerData.h"

#include <algorithm>
#include <map>

namespace SpringDynamics {
namespace {

float Largest(Vec3 v) {
    return std::max({v.x, v.y, v.z});
}

/// Keeps `tip` at least `reach` from `point`, then at `length` from the bone.
void PushOut(Vec3& tip, Vec3 position, float length, Vec3 point, float reach) {
    if (glm::distance(tip, point) >= reach)
        return;
    // With the bone at the origin, length 1, tip (1, 0, 0), point (1, -0.2, 0) and reach 0.5, the
    // push gives (1, 0.3, 0) and the length rule then about (0.96, 0.29, 0). The length is
    // restored last, so it is the distance to the point that may give way a little.
    tip = point + engine::Normalize(tip - point) * reach;
    tip = position + engine::Normalize(tip - position) * length;
}

} // namespace

std::optional<SpringColliderShape> ShapeInWorld(const Handle<VNCollider>& collider) {
    if (!collider || !collider->node())
        return std::nullopt;
    const Node& bone = *collider->node();
    // Sizes follow this bone's local scale alone, while the centre goes through the bone's whole
    // transform.
    const Vec3 k = bone.localScale();
    if (const auto* sphere = dynamic_cast<const VNSphereCollider*>(collider.get()))
        return SpringColliderShape{.centre = bone.TransformPoint(sphere->center),
                                   .radius = Largest(k) * sphere->radius};
    const auto* capsule = dynamic_cast<const VNCapsuleCollider*>(collider.get());
    if (!capsule)
        return std::nullopt;
    SpringColliderShape shape{.capsule = true, .centre = bone.TransformPoint(capsule->center)};
    float lengthScale = 0, radiusScale = 0;
    switch (capsule->direction) {
    case 0: shape.axis = bone.right(), lengthScale = k.x, radiusScale = std::max(k.y, k.z); break;
    case 1: shape.axis = bone.up(), lengthScale = k.y, radiusScale = std::max(k.x, k.z); break;
    default: shape.axis = bone.forward(), lengthScale = k.z, radiusScale = std::max(k.x, k.y); break;
    }
    // The half height includes the rounded ends. A y capsule of height 1 and radius 0.1 under a
    // scale of (1, 2, 3) gets a half height of 1 and a radius of 0.3.
    shape.halfHeight = capsule->height * lengthScale * 0.5f;
    shape.radius = capsule->radius * radiusScale;
    return shape;
}

void MoveTip(SpringTip& tip, Vec3 position, const SpringPull& pull) {
    // Drag works against the last motion, which is added in full below: after a motion of 0.1, a
    // drag of 0.4 takes off 0.04 and 0.06 carries on. Nothing here is multiplied by time, so the
    // forces are distances per step.
    const Vec3 force = pull.restAxis * pull.stiffness + (tip.previous - tip.current) * pull.drag + pull.force +
                       Vec3(0, -pull.gravity, 0);
    const Vec3 before = tip.current;
    const Vec3 moved = tip.current + (tip.current - tip.previous) + force;
    // Only the direction of the moved tip counts; its distance from the bone is set anew, so the
    // bone never stretches.
    tip.current = position + engine::Normalize(moved - position) * pull.length;
    // Collisions later change only the current tip, so a push out of a collider becomes part of
    // the next step's motion.
    tip.previous = before;
}

void CollideTip(Vec3& tip, Vec3 position, float length, float tipRadius, const SpringColliderShape& collider) {
    if (!collider.capsule) {
        PushOut(tip, position, length, collider.centre, tipRadius + collider.radius);
        return;
    }
    // The signed distance of the tip along the axis from the centre, which holds only for an axis
    // of unit length.
    const float t = glm::dot(collider.axis, tip - collider.centre);
    if (std::abs(t) >= collider.halfHeight + tipRadius)
        return;
    // Beyond the straight part, the nearest point of the axis is the end of that part.
    const float straight = collider.halfHeight - collider.radius;
    // With a half height of 0.5 and a radius of 0.1 the straight part reaches 0.4: a tip at 0.2 is
    // measured from 0.2, one at 0.45 from 0.4, and one at -0.45 from -0.4.
    const float along = std::abs(t) <= straight ? t : straight * (t > 0 ? 1.0f : -1.0f);
    PushOut(tip, position, length, collider.centre + collider.axis * along, tipRadius + collider.radius);
}

// SpringBone

void SpringBone::SetData(const SpringBoneData& record, const BoneMap& /*hairBones*/, const BoneMap& bodyBones) {
    radius = record.radius;
    isUseEachBoneForceSettings = record.isUseEachBoneForceSettings;
    stiffnessForce = record.stiffnessForce;
    dragForce = record.dragForce;
    gravityForce = record.gravityForce;
    _NormalizedStrandPos = record.normalizedStrandPos;
    // A stored list cannot tell none from empty; both keep what the bone has.
    if (record.colliders.empty())
        return;
    // From here the record replaces the old list, even if none of its names leads to a collider.
    // The body's bones must therefore carry their colliders before this runs.
    colliders.clear();
    for (const std::int32_t nameHash : record.colliders) {
        const auto bone = bodyBones.find(nameHash);
        if (bone == bodyBones.end() || !bone->second)
            continue;
        if (const Handle<VNCollider> collider = bone->second->GetComponent<VNCollider>())
            colliders.push_back(collider);
    }
}

void SpringBone::GetData(SpringBoneData& record) const {
    record.boneNameHash = engine::NameHash(node()->name());
    record.radius = radius;
    record.isUseEachBoneForceSettings = isUseEachBoneForceSettings;
    record.stiffnessForce = stiffnessForce;
    record.dragForce = dragForce;
    record.gravityForce = gravityForce;
    record.colliders.clear();
    for (const Handle<VNCollider>& collider : colliders) {
        // A destroyed collider has no bone left to name, so it is left out of the record.
        if (collider)
            record.colliders.push_back(engine::NameHash(collider->node()->name()));
    }
}

void SpringBone::Begin() {
    // The node handle also marks the bone as started. The manager and the bone's own start may
    // both come here, and only the first call takes the rest pose.
    if (trs)
        return;
    trs = node();
    Reset();
}

void SpringBone::Reset() {
    const Node& bone = *node();
    localRotation = bone.localRotation();
    // A child already set, by setup or by hand, is kept; the first child node is only the
    // fallback. A bone that never finds one keeps a length of 0, so its tip falls on the bone
    // itself and it stays in its rest pose.
    if (!child && !bone.children().empty())
        child = bone.children().front();
    if (child) {
        springLength = glm::distance(bone.position(), child->position());
        // Equal tips mean no motion to carry on, so the first step starts from rest.
        m_tip.current = m_tip.previous = child->position();
    }
    springForceScale = 1;
    gravityForceScale = 1;
}

void SpringBone::UpdateSpring(const Handle<SpringManager>& managerRef) {
    if (!trs || !managerRef)
        return;
    // The step sets the bone's rotation, so its matrix is worked out once, after it.
    const auto [position, rest] = trs->WorldPoseWith(glm::normalize(localRotation));
    // Each step starts from the rest rotation under the parent's present pose, not from the last
    // result, so swings do not pile up. The base forces stay untouched beside their scales: a
    // stiffness of 0.01 with a scale of 0.5 pulls by 0.005.
    const SpringPull pull{.restAxis = rest * boneAxis,
                          .length = springLength,
                          .stiffness = stiffnessForce * stiffnessForceScale,
                          .drag = dragForce,
                          .gravity = gravityForce * gravityForceScale,
                          .force = springForce * springForceScale};
    MoveTip(m_tip, position, pull);
    SpringManager& manager = *managerRef;
    // Each collider pushes the tip that the one before it left, so the order of the list can
    // affect the result.
    for (const Handle<VNCollider>& collider : colliders) {
        if (const std::optional<SpringColliderShape> shape = manager.ColliderShape(collider))
            CollideTip(m_tip.current, position, springLength, radius, *shape);
    }
    trs->setRotation(AimAtTip(m_tip.current, position, pull.restAxis, rest));
}

void SpringBone::CheckCollider(Vec3 projPoint, float r) {
    // Moves the tip only; the bone turns to it at its next step.
    PushOut(m_tip.current, node()->position(), springLength, projPoint, radius + r);
}

// SpringManager

void SpringManager::setSpringBones(std::vector<Handle<SpringBone>> bones) {
    m_springBones = std::move(bones);
    // Before the start the list is only stored, because Start hands out the settings itself.
    if (isActiveAndEnabled() && m_started)
        HandOutSettings();
}

void SpringManager::Start() {
    m_started = true;
    HandOutSettings();
}

void SpringManager::HandOutSettings() {
    // A bone's start resets two of the scales that the curves set.
    for (const Handle<SpringBone>& bone : m_springBones) {
        // Bones started here ignore their own later start, which would otherwise set the scales
        // back to 1.
        if (bone)
            bone->Begin();
    }
    // Without settings the bones are still started and stepped, with the forces they hold
    // themselves.
    if (!_Data)
        return;
    ApplyStrandBoneScaleCurveValues();
    ApplyStrandBoneNoneScaleParams();
}

void SpringManager::ApplyStrandBoneScaleCurveValues() {
    if (m_springBones.empty() || !m_springBones.front() || !_Data)
        return;
    const Handle<Node> parent = m_springBones.front()->node()->parent();
    if (!parent)
        return;
    // A strand past the end of the curves, or one with an empty slot, gives null, and the bones
    // then keep that scale as it is.
    const auto curve = [](const SpringManagerData::Curves& curves,
                          std::size_t strand) -> const engine::AnimationCurve* {
        return strand < curves.size() && curves[strand] ? &*curves[strand] : nullptr;
    };
    const std::vector<Handle<Node>> strands = parent->children();
    // The index counts every child of the parent, with or without a spring bone, so curve 2
    // belongs to the third child.
    for (std::size_t i = 0; i < strands.size(); ++i) {
        const engine::AnimationCurve* stiffness = curve(_Data->stiffnessForceScaleCurves, i);
        const engine::AnimationCurve* spring = curve(_Data->springForceScaleCurves, i);
        const engine::AnimationCurve* gravity = curve(_Data->gravityForceScaleCurves, i);
        Handle<Node> t = strands[i];
        // A child set by hand could lead back up the strand.
        for (std::size_t steps = 0; t && !t->children().empty() && steps <= m_springBones.size(); ++steps) {
            const Handle<SpringBone> bone = t->GetComponent<SpringBone>();
            if (!bone)
                break;
            // A bone with its own settings is passed over, but the walk goes on to the bones below
            // it.
            if (!bone->isUseEachBoneForceSettings) {
                const float at = bone->normalizedStrandPos();
                if (stiffness)
                    bone->stiffnessForceScale = stiffness->Evaluate(at);
                if (spring)
                    bone->springForceScale = spring->Evaluate(at);
                if (gravity)
                    bone->gravityForceScale = gravity->Evaluate(at);
            }
            t = bone->child;
        }
    }
}

void SpringManager::ApplyStrandBoneNoneScaleParams() {
    if (m_springBones.empty() || !_Data)
        return;
    ApplyStrandBoneNoneScaleParam(&SpringBone::stiffnessForce, _Data->stiffnessForce);
    ApplyStrandBoneNoneScaleParam(&SpringBone::dragForce, _Data->dragForce);
    ApplyStrandBoneNoneScaleParam(&SpringBone::gravityForce, _Data->gravityForce);
}

// The member pointer lets one loop serve all three forces.
void SpringManager::ApplyStrandBoneNoneScaleParam(float SpringBone::*field, float baseValue) {
    for (const Handle<SpringBone>& bone : m_springBones) {
        if (bone && !bone->isUseEachBoneForceSettings)
            (*bone).*field = baseValue;
    }
}

void SpringManager::LateUpdate() {
    Step();
}

void SpringManager::Step() {
    const Handle<SpringManager> self(this);
    // Emptied before the flag is set, so no shape from an earlier step can be found in this one.
    m_colliders.clear();
    m_stepping = true;
    // A step calls nothing that could change the list.
    for (std::size_t i = 0; i < m_springBones.size(); ++i) {
        // The list must hold parents before their children: a child reads its position from the
        // parent's new rotation.
        if (const Handle<SpringBone>& bone = m_springBones[i])
            bone->UpdateSpring(self);
    }
    m_stepping = false;
}

std::optional<SpringColliderShape> SpringManager::ColliderShape(const Handle<VNCollider>& collider) {
    // Outside a step the kept shapes may be stale, so the shape is worked out directly.
    if (!m_stepping || !collider || !collider->node())
        return ShapeInWorld(collider);
    const std::uint64_t revision = collider->node()->worldRevision();
    const auto known = std::ranges::find(m_colliders, collider.id(), &ColliderInStep::collider);
    if (known != m_colliders.end()) {
        // A bone turned earlier in the step may have moved the collider's bone. The entry is
        // replaced in place, so each collider has one at most.
        if (known->boneRevision != revision)
            *known = {collider.id(), revision, ShapeInWorld(collider)};
        return known->shape;
    }
    // An answer of none is kept too.
    return m_colliders.emplace_back(ColliderInStep{collider.id(), revision, ShapeInWorld(collider)}).shape;
}

Handle<SpringManager> SetupSpringBones(std::shared_ptr<const SpringManagerData> settings,
                                       const Handle<Node>& managerTransform, const BoneMap& hairBones,
                                       const BoneMap& bodyBones) {
    BoneHashNameHelper::Init();
    const std::int32_t root = BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::Hair];
    std::vector<Handle<SpringBone>> bones;
    for (const SpringBoneData& record : Require(settings, "The spring settings").bones) {
        if (record.boneNameHash == root)
            continue;
        const auto bone = hairBones.find(record.boneNameHash);
        if (bone == hairBones.end() || !bone->second)
            continue;
        const Handle<SpringBone> spring = bone->second->GetOrAddComponent<SpringBone>();
        spring->SetData(record, hairBones, bodyBones);
        // The order of the records becomes the order of the steps.
        bones.push_back(spring);
    }

    // Of a bone's children, the last in the bone's own order becomes its child.
    std::map<Handle<SpringBone>, std::pair<std::size_t, Handle<Node>>> children;
    for (const auto& [nameHash, bone] : hairBones) {
        if (!bone || !bone->parent())
            continue;
        const Handle<SpringBone> parentSpring = bone->parent()->GetComponent<SpringBone>();
        if (!parentSpring)
            continue;
        const auto& siblings = bone->parent()->children();
        // The place among the siblings decides, not the order of the table. If a bone has children
        // A, B and C and the table holds A and C, C wins with place 2 over 0, whichever comes
        // first.
        const auto place = static_cast<std::size_t>(std::ranges::find(siblings, bone) - siblings.begin());
        auto [entry, added] = children.try_emplace(parentSpring, place, bone);
        if (!added && place > entry->second.first)
            entry->second = {place, bone};
    }
    for (const auto& [spring, child] : children)
        spring->child = child.second;

    const Handle<SpringManager> manager = managerTransform->GetOrAddComponent<SpringManager>();
    // The settings go in before the bones, because a manager that has already started hands them
    // out as soon as it gets the list.
    manager->setData(std::move(settings));
    manager->setSpringBones(std::move(bones));
    return manager;
}

} // namespace SpringDynamics
