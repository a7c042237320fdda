#pragma once

#include "io/DataChunk.h"
#include "io/FileInfo.h"

#include <string_view>

/// Whole framed files of objects whose bytes the native library writes and reads. Any thread may use them.
namespace AIO::ASerialization {

/// `debugText` names the chunk where it is made, for whoever reads the code; it changes nothing in the bytes.
Ref<DataChunk> SaveToDataChunk(const ABase::AObject* obj, ResourcePlatform resourcePlatform = ResourcePlatform::Any,
                               FileInfo::EncryptMethod encryptMethod = FileInfo::EncryptMethod::None,
                               bool isLittleEndian = true, std::string_view debugText = {});

template <class T, class... Options>
Ref<DataChunk> SaveToDataChunk(const Ref<T>& obj, Options... options) {
    return SaveToDataChunk(obj.get(), options...);
}

/// Fills the object and runs its OnPostRead. Throws FormatError for an empty or unreadable chunk.
void LoadFromDataChunk(ABase::AObject& obj, const Ref<DataChunk>& dataChunk);

template <class T>
Ref<T> LoadFromDataChunk(const Ref<DataChunk>& dataChunk) {
    Ref<T> obj = MakeRef<T>();
    LoadFromDataChunk(*obj, dataChunk);
    return obj;
}

/// Reads the bytes in place.
void LoadFromBytes(ABase::AObject& obj, ByteView bytes);

template <class T>
Ref<T> LoadFromBytes(ByteView bytes) {
    Ref<T> obj = MakeRef<T>();
    LoadFromBytes(*obj, bytes);
    return obj;
}

} // namespace AIO::ASerialization
