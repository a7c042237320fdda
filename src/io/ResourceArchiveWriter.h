#pragma once

#include "core/AObject.h"
#include "io/AResourceManager.h"

namespace AModules {

/// Builds the bytes of a resource archive: files by name. The same files give the same bytes, in whatever order they
/// are added. A name added twice throws.
class ResourceArchiveWriter {
public:
    ResourceArchiveWriter();

    void Add(const std::string& name, ByteView file);
    /// `file` is the framed file of a mesh, a skeleton or the face-decal triangles. The data of heel grade 0 also
    /// serves every grade that has none of its own.
    void AddStandardData(StandardAvatarDataType dataType, int heelGrade, ByteView file);
    /// `file` is the framed file of a vertex-match table.
    void AddVertMatchData(StandardAvatarDataType dataType, std::uint32_t meshCode, std::uint32_t matchMeshCode,
                          ByteView file);

    Bytes ToBytes() const;

private:
    ABase::NativeRef m_archive;
};

} // namespace AModules
