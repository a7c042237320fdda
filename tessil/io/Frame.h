#pragma once

#include "tessil/io/Storage.h"

#include <array>
#include <bit>
#include <optional>
#include <string>
#include <string_view>

namespace tessil {

/// Names the kind of object that a frame holds.
using FileTag = std::array<uint8_t, 8>;

/// Shorter words are padded with underscores.
consteval FileTag MakeTag(std::string_view word) {
    FileTag tag{};
    tag.fill('_');
    for (size_t i = 0; i < word.size(); ++i)
        tag.at(i) = static_cast<uint8_t>(word[i]);
    return tag;
}

enum class Compression : uint8_t { None = 0, Lzma = 1 };

/// What precedes the body of every stored object; docs/binary-files.md gives the layout.
struct FrameHead {
    static constexpr size_t kSize = 32;
    /// "TSLF" read as a little-endian number.
    static constexpr uint32_t kMagic = 0x464C5354;

    std::endian byteOrder = std::endian::little;
    Compression compression = Compression::None;
    uint16_t platform = 0;
    FileTag tag{};
    uint32_t version = 0;
    /// Bytes that follow the head.
    uint32_t storedLength = 0;
    /// Equal to `storedLength` unless the frame is compressed.
    uint32_t unpackedLength = 0;
    /// Of the head and the stored bytes. Nested frames leave it 0: the outermost one covers them.
    uint32_t crc = 0;

    /// Nothing unless a well-formed head lies at `offset`. The body is not looked at.
    static std::optional<FrameHead> ReadAt(const Storage& storage, size_t offset);
    std::array<uint8_t, kSize> Encode() const;

    /// The CRC that belongs to this head and the body at `bodyOffset`; nothing if that is cut short.
    std::optional<uint32_t> ComputeCrc(const Storage& storage, size_t bodyOffset) const;
};

/// Why `storage` is not one intact frame with nothing after it; empty when it is. Only the head's CRC is checked,
/// not what the body means.
std::string WholeFrameDamage(const Storage& storage);

/// Whether `storage` begins with a frame head that announces all of its bytes. The CRC is not looked at: a reader
/// checks it as it begins the outermost frame, so that one who goes on to read the frame needs no WholeFrameDamage.
bool FillsOneFrame(const Storage& storage);

/// Reverses the bytes of each element.
void SwapByteOrder(std::span<uint8_t> elements, size_t elementSize);

} // namespace tessil
