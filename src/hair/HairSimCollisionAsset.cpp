/*
 * Reads and writes the body's collision meshes as a version, a count and one record per mesh. Both
 * directions run through one field list, so a record is read back in the order in which it was
 * written. Loading starts from the bytes of a resource and turns a failure into an error box and a
 * null result.
 */
#include "hair/HairSimCollisionAsset.h"

#include "hair/RecordFields.h"
#include "io/Utility.h"
#include "ui/TipCriticalErrorWindow.h"

namespace HairSim {
namespace {

using HairRecord::FieldReader, HairRecord::FieldWriter;

// The order of these arguments is the file layout. `part` is const when writing and mutable when
// reading, so a change here alters both directions at once and no longer fits records stored
// before.
void CollisionFields(const auto& transfer, auto& part) {
    transfer(part.m_num_cells_in_x_axis, part.m_sdf_coll_margin, part.m_root_bone_name_hash, part.m_bounds_min,
             part.m_bounds_max, part.m_vertices, part.m_normals, part.m_triangles_indices, part.m_bone_skinning_datas,
             part.m_useful_bone_bind_matrix_inverses, part.m_useful_bone_index_to_name_hash_mapping);
}

} // namespace

HairSimPartCollisionAsset HairSimPartCollisionAsset::ReadFrom(AIO::ABinaryReader& reader) {
    const FieldReader read(reader);
    read.RequireVersionZero("HairSimPartCollisionAsset");
    HairSimPartCollisionAsset part;
    CollisionFields(read, part);
    return part;
}

void HairSimPartCollisionAsset::WriteTo(AIO::ABinaryWriter& writer) const {
    const FieldWriter write(writer);
    write(0);
    CollisionFields(write, *this);
}

std::shared_ptr<HairSimCollisionAsset> HairSimCollisionAsset::createFrom(const std::optional<Bytes>& resource) {
    if (!resource)
        return nullptr;
    try {
        return ABase::Utility::ReadFromFileBytes<HairSimCollisionAsset>(ByteView(*resource));
    } catch (...) {
        TipCriticalErrorWindow::ShowCurrentError("MemoryError", TipCriticalErrorWindow::ActionType::QuitApp);
        return nullptr;
    }
}

void HairSimCollisionAsset::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.Write(latestVersion());
    writer.WriteCount(m_part_assets.size());
    for (const HairSimPartCollisionAsset& part : m_part_assets)
        part.WriteTo(writer);
}

void HairSimCollisionAsset::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) {
    // A part whose six arrays are empty: four 4-byte values with its version, two 12-byte vectors
    // and six 4-byte counts, 16 + 24 + 24.
    constexpr std::size_t kSmallestPartSize = 64;
    if (reader.ReadInt32() > 0)
        return;
    m_part_assets.clear();
    for (std::size_t left = reader.ReadCount(kSmallestPartSize); left > 0; --left)
        m_part_assets.push_back(HairSimPartCollisionAsset::ReadFrom(reader));
}

} // namespace HairSim
