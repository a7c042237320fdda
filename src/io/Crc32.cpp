/*
 * Passes the native handle of a stream, or of a chunk's lent stream, to the native CRC-32
 * functions.
 */
#include "io/Crc32.h"

namespace GameKit::Crc32 {

std::uint32_t SaveFileBytesCrcFile(const AIO::Stream& stream, const std::string& localCrcFilePathName) {
    return Crc32_SaveFileBytesCrcFile(stream.natvieHandle(), localCrcFilePathName.c_str());
}

bool CheckFileBytesCrcFile(const AIO::Stream& stream, const std::string& localCrcFilePathName) {
    return Crc32_CheckFileBytesCrcFile(stream.natvieHandle(), localCrcFilePathName.c_str());
}

std::uint32_t CalFileBytesCrc(const AIO::Stream& stream) {
    return Crc32_CalCrc32ForFile(stream.natvieHandle());
}

std::uint32_t CalCrc32(const AIO::DataChunk& fileBuffer) {
    // An empty chunk has no native stream to pass on. The 0 returned instead equals the CRC-32 of
    // zero bytes.
    return fileBuffer.length() > 0 ? Crc32_CalCrc32ForFile(fileBuffer.nativeMemoryStreamHandle()) : 0;
}

} // namespace GameKit::Crc32
