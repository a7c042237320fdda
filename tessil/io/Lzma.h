#pragma once

#include "tessil/io/Storage.h"

#include <optional>

namespace tessil {

/// Packs a range as raw LZMA2; nothing if it cannot be read or memory runs out.
std::optional<Bytes> Compress(const Storage& source, size_t offset, size_t count);

/// Unpacks a range that must give exactly `unpackedSize` bytes; nothing otherwise. Memory follows
/// the bytes actually produced, so a false size costs nothing.
std::optional<Bytes> Decompress(const Storage& source, size_t offset, size_t count, size_t unpackedSize);

} // namespace tessil
