#pragma once

#include "core/BoneMap.h"
#include "core/Types.h"
#include "engine/scene/Component.h"

#include <optional>

/// What spring hair stays out of: a shape on a bone of the body. Data only; the spring bones read it.
class VNCollider : public engine::Component {
public:
    float damp = 0;
};

/// A ball around a point of its bone. Its radius grows with the largest of the bone's local scales.
class VNSphereCollider final : public VNCollider {
public:
    Vec3 center{0};
    float radius = 0;
};

/// A rod with rounded ends along one axis of its bone. The bone's local scale along that axis stretches it, the largest
/// of the other two thickens it.
class VNCapsuleCollider final : public VNCollider {
public:
    Vec3 center{0};
    float radius = 0.5f;
    float height = 1;
    /// 0 for x, 1 for y, any other value for z.
    std::int32_t direction = 1;
};

namespace SpringDynamics {

/// A collider as the spring step meets it, in world space.
struct SpringColliderShape {
    bool capsule = false;
    Vec3 centre{0};
    /// A capsule's axis, of unit length.
    Vec3 axis{0};
    float halfHeight = 0;
    float radius = 0;

    /// The segment that the radius sweeps: twice the centre for a sphere.
    std::pair<Vec3, Vec3> Ends() const {
        const Vec3 reach = axis * std::max(halfHeight - radius, 0.0f);
        return {centre - reach, centre + reach};
    }
};

/// None for a destroyed collider.
std::optional<SpringColliderShape> ShapeInWorld(const Handle<VNCollider>& collider);

} // namespace SpringDynamics
