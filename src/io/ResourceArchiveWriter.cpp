/*
 * Collects named files in a native archive object and turns that object into bytes on request.
 * Each add measures its file with LengthOf before the native call and passes the native result to
 * Check, so a refused file surfaces as an exception and not as a return value. ToBytes saves what
 * the archive holds at that moment.
 */
#include "io/ResourceArchiveWriter.h"

#include "io/DataChunk.h"
#include "tessil/api/assets.h"

namespace AModules {

namespace {

std::int32_t LengthOf(ByteView file) {
    // 2147483647 bytes still pass; 2147483648 would turn into a negative length in the cast below.
    if (!std::in_range<std::int32_t>(file.size()))
        throw engine::OutOfRangeError("The file is too large for an archive.");
    return static_cast<std::int32_t>(file.size());
}

void Check(bool added) {
    if (!added)
        throw engine::ArgumentError("The archive has that file already, or no room for it.");
}

} // namespace

ResourceArchiveWriter::ResourceArchiveWriter()
    : m_archive(ABase::NativeRef::Adopt(AModules_ResourceArchive_New(), "ResourceArchive.New")) {}

void ResourceArchiveWriter::Add(const std::string& name, ByteView file) {
    Check(AModules_ResourceArchive_AddFile(m_archive.get(), name.c_str(), file.data(), LengthOf(file)));
}

void ResourceArchiveWriter::AddStandardData(StandardAvatarDataType dataType, int heelGrade, ByteView file) {
    Check(AModules_ResourceArchive_AddStandardData(m_archive.get(), static_cast<std::uint32_t>(dataType), heelGrade,
                                                   file.data(), LengthOf(file)));
}

void ResourceArchiveWriter::AddVertMatchData(StandardAvatarDataType dataType, std::uint32_t meshCode,
                                             std::uint32_t matchMeshCode, ByteView file) {
    Check(AModules_ResourceArchive_AddVertMatchData(m_archive.get(), static_cast<std::uint32_t>(dataType), meshCode,
                                                    matchMeshCode, file.data(), LengthOf(file)));
}

Bytes ResourceArchiveWriter::ToBytes() const {
    const auto file = MakeRef<AIO::DataChunk>(AIO_Serialization_SaveToDataChunk(m_archive.get(), 0, 0, true));
    // A save that yields no bytes counts as a failure, so the caller gets an exception instead of
    // an empty archive.
    if (file->length() == 0)
        throw engine::OutOfMemoryError("ResourceArchive.Save");
    return file->ToBytes();
}

} // namespace AModules
