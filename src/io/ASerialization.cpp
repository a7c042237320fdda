/*
 * Converts native objects to framed chunks and back, turning native failures into exceptions. Both
 * ways of loading end in LoadFromDataChunk, so OnPostRead runs for each after a successful read.
 */
#include "io/ASerialization.h"

#include "io/NativeMemory.h"

namespace AIO::ASerialization {

Ref<DataChunk> SaveToDataChunk(const ABase::AObject* obj, ResourcePlatform resourcePlatform,
                               FileInfo::EncryptMethod encryptMethod, bool isLittleEndian,
                               std::string_view /*debugText*/) {
    if (!obj)
        throw engine::NullReferenceError("SaveToDataChunk obj is null.");
    auto chunk = MakeRef<DataChunk>(
        AIO_Serialization_SaveToDataChunk(obj->nativeHandle(), static_cast<std::int32_t>(resourcePlatform),
                                          static_cast<std::uint32_t>(encryptMethod), isLittleEndian));
    // A failed native call leaves the chunk without a handle, and its stream handle is then null
    // as well.
    if (!chunk->nativeMemoryStreamHandle())
        throw engine::OutOfMemoryError("SaveToDataChunk failed.");
    return chunk;
}

void LoadFromDataChunk(ABase::AObject& obj, const Ref<DataChunk>& dataChunk) {
    // The length test comes first, so an empty chunk never reaches the native reader. The
    // reference itself must not be null.
    if (dataChunk->length() == 0 || !AIO_Serialization_LoadFromDataChunk(obj.nativeHandle(), dataChunk->nativeHandle()))
        throw engine::FormatError("LoadFromDataChunk wrong.");
    obj.OnPostRead();
}

void LoadFromBytes(ABase::AObject& obj, ByteView bytes) {
    // The temporary chunk only borrows the bytes, which must stay valid until this call returns.
    LoadFromDataChunk(obj, MakeRef<DataChunk>(detail::BorrowedChunk(bytes)));
}

} // namespace AIO::ASerialization
