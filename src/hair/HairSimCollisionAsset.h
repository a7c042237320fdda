#pragma once

#include "core/Types.h"
#include "hair/HairSimTypes.h"
#include "io/IVNSerialization.h"

#include <memory>
#include <optional>
#include <vector>

namespace HairSim {

/// A skinned mesh from which a distance field for strands to collide with is made.
struct HairSimPartCollisionAsset {
    std::int32_t m_num_cells_in_x_axis = 1;
    float m_sdf_coll_margin = 0;
    std::int32_t m_root_bone_name_hash = 0;
    Vec3 m_bounds_min{-1};
    Vec3 m_bounds_max{1};
    std::vector<Vec3> m_vertices;
    std::vector<Vec3> m_normals;
    std::vector<std::int32_t> m_triangles_indices;
    std::vector<HairSimBoneSkinningData> m_bone_skinning_datas;
    std::vector<Mat4> m_useful_bone_bind_matrix_inverses;
    std::vector<std::int32_t> m_useful_bone_index_to_name_hash_mapping;

    /// A record of a later version is a FormatError: its length is unknown, so nothing after it can be found.
    static HairSimPartCollisionAsset ReadFrom(AIO::ABinaryReader& reader);
    void WriteTo(AIO::ABinaryWriter& writer) const;
};

/// The collision meshes of the body. Its file has the same tag as a strand hair's.
class HairSimCollisionAsset final : public AIO::IVNSerialization {
public:
    /// Empty for a missing resource. A damaged one raises the critical error box and gives empty too.
    static std::shared_ptr<HairSimCollisionAsset> createFrom(const std::optional<Bytes>& resource);

    AIO::FileTag headerTag() const override { return AIO::FileInfo::MakeTag("tresh___"); }
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    std::vector<HairSimPartCollisionAsset> m_part_assets;
};

} // namespace HairSim
