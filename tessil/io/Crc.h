#pragma once

#include "tessil/io/Storage.h"

#include <optional>
#include <string>

namespace tessil {

/// CRC-32 of the bytes, continuing from the CRC of what came before them.
uint32_t Crc32(ByteView bytes, uint32_t before = 0);
/// The same for a range of a storage; nothing if it cannot be read.
std::optional<uint32_t> Crc32(const Storage& storage, size_t offset, size_t count, uint32_t before = 0);
std::optional<uint32_t> Crc32(const Storage& storage);

/// Writes the CRC side file of `storage` and returns the CRC; nothing on failure.
std::optional<uint32_t> SaveCrcFile(const Storage& storage, const std::string& crcPath);
/// Whether the side file exists and holds the CRC of `storage`.
bool CheckCrcFile(const Storage& storage, const std::string& crcPath);

} // namespace tessil
