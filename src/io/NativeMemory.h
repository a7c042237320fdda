#pragma once

#include "core/Types.h"
#include "tessil/api/io.h"

#include <memory>

namespace AIO::detail {

/// Lets the native library keep `bytes` alive for as long as it uses them in place.
inline TessilMemoryOwner NativeOwnerOf(std::shared_ptr<Bytes> bytes) {
    return {[](void* context) { delete static_cast<std::shared_ptr<Bytes>*>(context); },
            new std::shared_ptr<Bytes>(std::move(bytes))};
}

/// Sizes cross to the native library as signed 32-bit numbers.
inline std::int32_t NativeSize(std::size_t size) {
    if (size > INT32_MAX)
        throw engine::OutOfRangeError("Streams and chunks hold less than 2 GiB.");
    return static_cast<std::int32_t>(size);
}

/// A native chunk that only reads `bytes`, in place. Nothing may keep it beyond their life.
inline TessilChunk BorrowedChunk(ByteView bytes) {
    return AIO_DataChunk_NewWithSharedData(const_cast<std::uint8_t*>(bytes.data()), NativeSize(bytes.size()), {});
}

/// The number of primitives in `count` items, after making sure that they really consist of such fields.
inline std::uint64_t FieldTotal(std::size_t count, std::size_t itemSize, int fieldCount, int fieldSize) {
    if (fieldCount <= 0 || fieldSize <= 0 || static_cast<std::size_t>(fieldCount) * fieldSize != itemSize)
        throw engine::ArgumentError("The fields do not add up to the size of the type.");
    return static_cast<std::uint64_t>(count) * fieldCount;
}

} // namespace AIO::detail
