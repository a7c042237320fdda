#pragma once

#include "io/DataChunk.h"

/// The CRC-32 of all the bytes of a stream or a chunk, and the side files that record it beside a cache file.
namespace GameKit::Crc32 {

inline constexpr std::uint32_t kSaveFailed = 0xFFFFFFFF;

/// Returns the CRC, or kSaveFailed.
std::uint32_t SaveFileBytesCrcFile(const AIO::Stream& stream, const std::string& localCrcFilePathName);
/// Whether the side file exists and holds the stream's CRC.
bool CheckFileBytesCrcFile(const AIO::Stream& stream, const std::string& localCrcFilePathName);

std::uint32_t CalFileBytesCrc(const AIO::Stream& stream);
/// 0 for an empty chunk.
std::uint32_t CalCrc32(const AIO::DataChunk& fileBuffer);

} // namespace GameKit::Crc32
