#pragma once

#include "core/BoneMap.h"
#include "core/Types.h"
#include "io/IVNSerialization.h"

#include <string_view>
#include <vector>

class VNCollider;

namespace SpringDynamics {

/// A sphere or capsule on a bone of the body.
struct SpringColliderData {
    static constexpr std::int32_t kSphere = -1;

    std::int32_t boneNameHash = 0;
    float radius = 0;
    float height = 0;
    float damp = 0;
    /// The axis of a capsule, or kSphere.
    std::int32_t direction = kSphere;
    Vec3 center{0};
};

/// What spring hair collides with.
class SpringCollidersData final : public ABase::ObjectReference, public AIO::IVNSerialization {
public:
    /// Throws when the resource is missing or damaged.
    static Ref<SpringCollidersData> LoadFromResource(std::string_view path);

    AIO::FileTag headerTag() const override { return AIO::FileInfo::MakeTag("spcd____"); }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    /// Puts each collider on its bone, reusing the one there, in the order of `bones`; a bone that the table lacks
    /// is passed over. A sphere's centre stays what it was.
    std::vector<Handle<VNCollider>> SetupColliders(const BoneMap& bones) const;

    std::vector<SpringColliderData> bones;
};

} // namespace SpringDynamics
