#include "hair/SpringCollidersData.h"

#include "engine/platform/Resources.h"
#include "hair/RecordFields.h"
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
    constexpr std::size_t kColliderSize = 32;
    bones.resize(reader.ReadCount(kColliderSize));
    for (SpringColliderData& collider : bones)
        ColliderFields(HairRecord::FieldReader(reader), collider);
}

} // namespace SpringDynamics
