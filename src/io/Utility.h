#pragma once

#include "io/ABinaryReader.h"

#include <optional>

namespace ADE {
class MaterialArrayDataEntity;
class TextureDataEntity;
} // namespace ADE

/// Emptiness tests, and whole framed files of objects that implement AIO::IVNSerialization. Any thread may use them.
namespace ABase::Utility {

inline bool IsNullOrEmpty(const std::string& text) {
    return text.empty();
}
template <class T>
bool IsNullOrEmpty(const std::vector<T>& items) {
    return items.empty();
}
template <class T>
bool IsNullOrEmpty(const std::optional<T>& value) {
    return !value || IsNullOrEmpty(*value);
}
bool IsNullOrEmpty(const AIO::Stream* stream);
bool IsNullOrEmpty(const AIO::DataChunk* chunk);
// These two are defined beside their entities.
bool IsNullOrEmpty(const ADE::MaterialArrayDataEntity* materials);
bool IsNullOrEmpty(const ADE::TextureDataEntity* texture);
template <class T>
bool IsNullOrEmpty(const Ref<T>& object) {
    return IsNullOrEmpty(object.get());
}

using EncryptMethod = AIO::FileInfo::EncryptMethod;

/// Replaces the file whole or not at all, then writes the CRC side file unless its path is empty. A failure to write
/// the data raises an error box, from the main thread.
bool WriteToLocalFile(const std::string& localFilePath, const std::string& localCrcFilePath,
                      const AIO::IVNSerialization& val,
                      AIO::ResourcePlatform resourcePlatform = AIO::ResourcePlatform::Any,
                      EncryptMethod encodingMathod = EncryptMethod::None, bool isLittleEndian = true,
                      bool forceLittleEndian = false);

/// The stream's write position is at its end.
Ref<AIO::Stream> WriteToMemoryStream(const AIO::IVNSerialization& val,
                                     AIO::ResourcePlatform resourcePlatform = AIO::ResourcePlatform::Any,
                                     EncryptMethod encodingMathod = EncryptMethod::None, bool isLittleEndian = true,
                                     bool forceLittleEndian = false, int assumedSize = 0);

Ref<AIO::DataChunk> WriteToDataChunk(const AIO::IVNSerialization& val,
                                     AIO::ResourcePlatform resourcePlatform = AIO::ResourcePlatform::Any,
                                     EncryptMethod encodingMathod = EncryptMethod::None, bool isLittleEndian = true,
                                     bool forceLittleEndian = false);

// Every failure of a read throws, and may leave the object partly filled.

void ReadFromFileBytes(AIO::IVNSerialization& obj, const Ref<AIO::DataChunk>& fileBuffer);
/// Reads from the stream's read position.
void ReadFromFileBytes(AIO::IVNSerialization& obj, AIO::Stream& stream);
void ReadFromFileBytes(AIO::IVNSerialization& obj, ByteView bytes);

/// A new `T` from a chunk, a stream or bytes.
template <class T, class Source>
AIO::Stored<T> ReadFromFileBytes(Source&& source) {
    AIO::Stored<T> obj = std::make_shared<T>();
    ReadFromFileBytes(*obj, std::forward<Source>(source));
    return obj;
}

} // namespace ABase::Utility
