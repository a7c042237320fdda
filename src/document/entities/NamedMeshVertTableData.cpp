/*
 * Looks up named vertices through an index made on the first search, and writes and reads their
 * records.
 */
#include "document/entities/NamedMeshVertTableData.h"

#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"

namespace ADE {

const NamedMeshVertTableData::VertInfo* NamedMeshVertTableData::FindVertInfo(const std::string& name) {
    if (!m_byName) {
        // Filled aside and moved in when complete, so that a duplicate name leaves no partial
        // index and the next search throws again.
        std::unordered_map<std::string, VertInfo> index;
        for (const VertInfo& info : vertInfos) {
            if (!index.try_emplace(info.name, info).second)
                throw engine::DuplicateKeyError("Two vertices are named " + info.name);
        }
        m_byName = std::move(index);
    }
    const auto found = m_byName->find(name);
    // Points into the index, not into vertInfos, so later changes to the records do not show
    // through it.
    return found != m_byName->end() ? &found->second : nullptr;
}

void NamedMeshVertTableData::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.WriteCount(vertInfos.size());
    for (const VertInfo& info : vertInfos) {
        writer.Write(info.name);
        writer.Write(info.index);
        writer.Write(info.pos);
    }
}

void NamedMeshVertTableData::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& /*header*/) {
    std::vector<VertInfo> records(reader.ReadCount(sizeof(VertInfo::index) + sizeof(VertInfo::pos)));
    // Braces evaluate the reads from left to right, which keeps them in the order of WriteTo.
    for (VertInfo& info : records)
        info = {reader.ReadString(), reader.ReadUInt32(), reader.ReadVector3()};
    // A table without records leaves the present ones in place.
    if (!records.empty())
        vertInfos = std::move(records);
}

} // namespace ADE
