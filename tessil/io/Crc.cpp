#include "tessil/io/Crc.h"

#include <zlib.h>

namespace tessil {
namespace {

Bytes SideFileBytes(uint32_t crc) {
    return {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
            static_cast<uint8_t>(crc >> 24)};
}

} // namespace

uint32_t Crc32(ByteView bytes, uint32_t before) {
    // zlib takes a null buffer as the request to start over.
    return bytes.empty() ? before : static_cast<uint32_t>(crc32_z(before, bytes.data(), bytes.size()));
}

std::optional<uint32_t> Crc32(const Storage& storage, size_t offset, size_t count, uint32_t before) {
    uint32_t crc = before;
    const bool read = storage.Visit(offset, count, [&crc](ByteView block) {
        crc = Crc32(block, crc);
        return true;
    });
    return read ? std::optional(crc) : std::nullopt;
}

std::optional<uint32_t> Crc32(const Storage& storage) {
    return Crc32(storage, 0, storage.size());
}

std::optional<uint32_t> SaveCrcFile(const Storage& storage, const std::string& crcPath) {
    const auto crc = Crc32(storage);
    return crc && WriteFile(crcPath, *Storage::FromBytes(SideFileBytes(*crc))) ? crc : std::nullopt;
}

bool CheckCrcFile(const Storage& storage, const std::string& crcPath) {
    const auto sideFile = Storage::OpenFile(crcPath);
    Bytes stored(sizeof(uint32_t));
    if (!sideFile || sideFile->size() != stored.size() || !sideFile->ReadAt(0, stored))
        return false;
    const auto crc = Crc32(storage);
    return crc && stored == SideFileBytes(*crc);
}

} // namespace tessil
