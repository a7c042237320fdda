/*
 * Converts frame heads between their 32 stored bytes and FrameHead, and checks frames against
 * their heads. ReadAt and Encode share ForEachNumber, so that both agree on offsets and byte
 * order. ComputeCrc encodes the head again and continues the CRC over the stored body;
 * WholeFrameDamage compares the result with the head's value, while FillsOneFrame compares lengths
 * only.
 */
#include "tessil/io/Frame.h"

#include "tessil/io/Crc.h"

#include <algorithm>
#include <cstring>

namespace tessil {
namespace {

constexpr std::array<uint8_t, 4> kMagicBytes{'T', 'S', 'L', 'F'};
// This field is a single byte, so it can be read before the order of the wider numbers is known.
constexpr size_t kByteOrderOffset = 4;
constexpr size_t kCompressionOffset = 5;
constexpr size_t kTagOffset = 8;
// The CRC takes the last 4 of the 32 bytes and covers the 28 before it, but not itself.
constexpr size_t kCrcOffset = 28;

/// The fields that are stored in the frame's own byte order, with their offsets.
template <class Head, class Visit>
void ForEachNumber(Head& head, Visit visit) {
    visit(6, head.platform);
    visit(16, head.version);
    visit(20, head.storedLength);
    visit(24, head.unpackedLength);
    visit(kCrcOffset, head.crc);
}

} // namespace

std::optional<FrameHead> FrameHead::ReadAt(const Storage& storage, size_t offset) {
    std::array<uint8_t, kSize> bytes{};
    if (!storage.ReadAt(offset, bytes) || !std::equal(kMagicBytes.begin(), kMagicBytes.end(), bytes.begin()) ||
        bytes[kByteOrderOffset] > 1 || bytes[kCompressionOffset] > static_cast<uint8_t>(Compression::Lzma)) {
        return std::nullopt;
    }
    FrameHead head;
    head.byteOrder = bytes[kByteOrderOffset] == 1 ? std::endian::little : std::endian::big;
    head.compression = static_cast<Compression>(bytes[kCompressionOffset]);
    std::copy_n(&bytes[kTagOffset], head.tag.size(), head.tag.begin());
    // The swap changes only the local copy. On a little-endian machine the big-endian bytes 00 00
    // 00 20 become 20 00 00 00 and are read as 32.
    ForEachNumber(head, [&](size_t at, auto& number) {
        if (head.byteOrder != std::endian::native)
            SwapByteOrder({&bytes[at], sizeof number}, sizeof number);
        std::memcpy(&number, &bytes[at], sizeof number);
    });
    if (std::max(head.storedLength, head.unpackedLength) > Storage::kMaxSize)
        return std::nullopt;
    return head;
}

std::array<uint8_t, FrameHead::kSize> FrameHead::Encode() const {
    std::array<uint8_t, kSize> bytes{};
    std::ranges::copy(kMagicBytes, bytes.begin());
    bytes[kByteOrderOffset] = byteOrder == std::endian::little ? 1 : 0;
    bytes[kCompressionOffset] = static_cast<uint8_t>(compression);
    std::ranges::copy(tag, &bytes[kTagOffset]);
    ForEachNumber(*this, [&](size_t at, const auto& number) {
        std::memcpy(&bytes[at], &number, sizeof number);
        if (byteOrder != std::endian::native)
            SwapByteOrder({&bytes[at], sizeof number}, sizeof number);
    });
    return bytes;
}

std::optional<uint32_t> FrameHead::ComputeCrc(const Storage& storage, size_t bodyOffset) const {
    // Encode must give back exactly the bytes that ReadAt decoded, in the frame's own byte order,
    // or intact files would fail the check.
    const auto bytes = Encode();
    return Crc32(storage, bodyOffset, storedLength, Crc32(ByteView(bytes).first(kCrcOffset)));
}

std::string WholeFrameDamage(const Storage& storage) {
    const std::optional<FrameHead> head = FrameHead::ReadAt(storage, 0);
    if (!head)
        return storage.size() == 0 ? "there are no bytes" : "the bytes do not begin with a frame head";
    // A stored length of 100 announces 132 bytes: 131 are a frame cut short, 133 have something
    // after it.
    const size_t announced = FrameHead::kSize + head->storedLength;
    if (storage.size() != announced)
        return std::to_string(storage.size()) + " bytes where the head announces " + std::to_string(announced);
    // A body that cannot be read gives no CRC, which compares unequal to every number and so
    // counts as damage.
    if (head->ComputeCrc(storage, FrameHead::kSize) != head->crc)
        return "the CRC in the head does not match the bytes";
    return {};
}

bool FillsOneFrame(const Storage& storage) {
    const std::optional<FrameHead> head = FrameHead::ReadAt(storage, 0);
    return head && storage.size() == FrameHead::kSize + head->storedLength;
}

void SwapByteOrder(std::span<uint8_t> elements, size_t elementSize) {
    if (elementSize < 2)
        return;
    for (size_t at = 0; at + elementSize <= elements.size(); at += elementSize) {
        std::ranges::reverse(elements.subspan(at, elementSize));
    }
}

} // namespace tessil
