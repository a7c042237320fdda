/*
 * Writes and reads the bundle format: a 20-byte head, a JSON index, then the objects' data end to
 * end. The index stores sizes but no offsets, so the data must follow in the order of the index;
 * Decode takes each piece off the front of what is left. It checks the magic, the version and the
 * checksum before it parses the index.
 */
#include "engine/assets/BundleFile.h"

#include "engine/base/Error.h"

#include <zlib.h>

#include <algorithm>

namespace engine::BundleFile {

namespace {

using Json = nlohmann::ordered_json;
using ByteView = std::span<const std::uint8_t>;

constexpr std::string_view kMagic = "CVBUNDLE";
constexpr std::uint32_t kVersion = 1;
// The magic fills bytes 0 to 7; three numbers of four bytes follow at 8, 12 and 16, and the index
// text starts at 20.
constexpr std::size_t kVersionOffset = 8;
constexpr std::size_t kCrcOffset = 12;
constexpr std::size_t kIndexSizeOffset = 16;
constexpr std::size_t kHeadSize = 20;
/// Copying a JSON value recurses, so a download may not nest as deep as it likes.
constexpr int kMaxIndexDepth = 32;

// Lowest byte first, whatever the machine's own order: 2C 01 00 00 is 44 + 1 * 256 = 300. The
// caller makes sure that four bytes are there.
std::uint32_t ReadNumber(ByteView file, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{file[offset + i]} << (8 * i);
    return value;
}

void WriteNumber(std::span<std::uint8_t> file, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Covers the index size, the index and the data. The checksum's own field lies before that range,
// so writing it does not change the result.
std::uint32_t CrcOf(ByteView file) {
    const ByteView covered = file.subspan(kIndexSizeOffset);
    return static_cast<std::uint32_t>(crc32_z(0, covered.data(), covered.size()));
}

/// Takes the next `size` bytes off `rest`.
ByteView Take(ByteView& rest, std::uint64_t size) {
    // Compared in 64 bits before anything is cut, so a huge size from the index cannot wrap round.
    if (size > rest.size())
        throw FormatError("The bundle is cut short.");
    return std::exchange(rest, rest.subspan(size)).first(size);
}

Json ParseIndex(ByteView text) {
    // The callback runs during parsing, so the error stops it before a deeper value is built.
    return Json::parse(text.begin(), text.end(), [](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxIndexDepth)
            throw FormatError("The bundle's index is nested too deeply.");
        return true;
    });
}

} // namespace

std::vector<std::uint8_t> Encode(std::span<const Entry> entries) {
    Json index = Json::array();
    for (const Entry& entry : entries) {
        index.push_back({{"name", entry.name},
                         {"type", entry.typeName},
                         {"properties", entry.properties},
                         {"size", entry.data.size()}});
    }
    const std::string indexText = index.dump();

    std::vector<std::uint8_t> file(kHeadSize + indexText.size());
    std::ranges::copy(kMagic, file.begin());
    std::ranges::copy(indexText, file.begin() + kHeadSize);
    for (const Entry& entry : entries)
        file.insert(file.end(), entry.data.begin(), entry.data.end());
    WriteNumber(file, kVersionOffset, kVersion);
    WriteNumber(file, kIndexSizeOffset, static_cast<std::uint32_t>(indexText.size()));
    // Must be the last write, because the checksum covers the index size and the data.
    WriteNumber(file, kCrcOffset, CrcOf(file));
    return file;
}

std::vector<Entry> Decode(ByteView file) {
    ByteView rest = file;
    // Taking the head first also proves that the fixed offsets read below lie inside the file.
    if (!std::ranges::equal(Take(rest, kHeadSize).first(kMagic.size()), kMagic))
        throw FormatError("The file is not a bundle.");
    if (ReadNumber(file, kVersionOffset) != kVersion)
        throw FormatError("The bundle is of another version.");
    if (ReadNumber(file, kCrcOffset) != CrcOf(file))
        throw FormatError("The bundle is damaged.");

    std::vector<Entry> entries;
    Json index = ParseIndex(Take(rest, ReadNumber(file, kIndexSizeOffset)));
    for (Json& entry : index.get_ref<Json::array_t&>()) {
        Entry& decoded = entries.emplace_back();
        entry.at("name").get_to(decoded.name);
        entry.at("type").get_to(decoded.typeName);
        decoded.properties = std::move(entry.at("properties"));
        // A negative or fractional size throws here instead of being converted.
        decoded.data = Take(rest, entry.at("size").get_ref<Json::number_unsigned_t&>());
    }
    return entries;
}

} // namespace engine::BundleFile
