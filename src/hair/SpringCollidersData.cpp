/*
 * Loads the colliders of a body from a stored list and puts them on its bones. Reading and writing
 * share one field list, so the stored order stays the same both ways. Setup then finds each
 * record's bone by its name hash and fills a sphere or a capsule there. It has to run before the
 * spring bones take their data, since they look for colliders on those same bones.
 */
#include "hair/SpringCollidersData.h"

#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "hair/RecordFields.h"
#include "hair/SpringColliders.h"
#include "io/Utility.h"

namespace SpringDynamics {
namespace {

void ColliderFields(const auto& transfer, auto& collider) {
    transfer(collider.boneNameHash, collider.radius, collider.height, collider.damp, collider.direction,
             collider.center);
}

} // namespace

Ref<SpringCollidersData> SpringCollidersData::LoadFromResource(std::string_view path) {
    const std::optional<Bytes> bytes = engine::Resources::LoadBytes(path);
    // A missing resource is an error here, not an empty list.
    if (!bytes)
        throw engine::FileNotFoundError(fmt::format("The hair colliders {} are missing.", path));
    return ABase::Utility::ReadFromFileBytes<SpringCollidersData>(ByteView(*bytes));
}

void SpringCollidersData::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteCount(bones.size());
    for (const SpringColliderData& collider : bones)
        ColliderFields(HairRecord::FieldWriter(writer), collider);
}

void SpringCollidersData::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) {
    // Five single values and the three parts of the centre, at 4 bytes each, make 32. A change to
    // the field list must change this too.
    constexpr std::size_t kColliderSize = 32;
    bones.resize(reader.ReadCount(kColliderSize));
    for (SpringColliderData& collider : bones)
        ColliderFields(HairRecord::FieldReader(reader), collider);
}

std::vector<Handle<VNCollider>> SpringCollidersData::SetupColliders(const BoneMap& boneTable) const {
    std::vector<Handle<VNCollider>> colliders;
    for (const SpringColliderData& record : bones) {
        const auto bone = boneTable.find(record.boneNameHash);
        // Records whose bone is absent are skipped, so the result can be shorter than the stored
        // list.
        if (bone == boneTable.end() || !bone->second)
            continue;
        // The direction also tells the kind: one value marks a sphere, and any other is passed on
        // as a capsule's axis.
        if (record.direction == SpringColliderData::kSphere) {
            const Handle<VNSphereCollider> sphere = bone->second->GetOrAddComponent<VNSphereCollider>();
            sphere->radius = record.radius;
            sphere->damp = record.damp;
            colliders.push_back(sphere);
        } else {
            const Handle<VNCapsuleCollider> capsule = bone->second->GetOrAddComponent<VNCapsuleCollider>();
            capsule->damp = record.damp;
            capsule->radius = record.radius;
            capsule->height = record.height;
            capsule->center = record.center;
            capsule->direction = record.direction;
            colliders.push_back(capsule);
        }
    }
    return colliders;
}

} // namespace SpringDynamics
