#pragma once

#include "tessil/io/DataChunk.h"
#include "tessil/io/Serializable.h"

#include <map>
#include <string>

namespace tessil {

/// Files by name, stored as one frame. Any thread may read an archive that is no longer being filled.
class ResourceArchive final : public Serializable {
public:
    /// The names under which the standard avatar data lie.
    static std::string StandardDataName(uint32_t dataType, int32_t heelGrade);
    static std::string VertMatchDataName(uint32_t dataType, uint32_t meshCode, uint32_t matchMeshCode);

    /// Throws when the name is taken.
    void Add(const std::string& name, Ptr<DataChunk> file);
    /// Null when there is no such file.
    Ptr<DataChunk> Find(std::string_view name) const;

    FileTag tag() const override { return MakeTag("archive"); }
    uint32_t latestVersion() const override { return 0; }
    void WriteBody(BinaryWriter& writer) const override;
    void ReadBody(BinaryReader& reader, uint32_t version) override;

private:
    std::map<std::string, Ptr<DataChunk>, std::less<>> m_files;
};

/// The archive that the module has added under `name`, or null. Any thread.
Ptr<ResourceArchive> FindArchive(std::string_view name);
/// The file of that name in any of the added archives, or null. Any thread.
Ptr<DataChunk> FindArchivedFile(std::string_view name);

} // namespace tessil
