#include "tests/fuzz/Seal.h"

#include "tessil/io/Frame.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

namespace fuzz {
namespace {

constexpr std::size_t kHeadSize = tessil::FrameHead::kSize;
constexpr int kMaxDepth = 8;

/// The CRC-32 that framed files and bundles carry, continued from `before`.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t before = 0) {
    return static_cast<std::uint32_t>(crc32_z(before, bytes.data(), bytes.size()));
}

struct Numbers {
    std::span<std::uint8_t> bytes;
    bool littleEndian;

    std::uint32_t Get(std::size_t at) const {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t{bytes[at + (littleEndian ? i : 3 - i)]} << (8 * i);
        return value;
    }
    void Put(std::size_t at, std::uint32_t value) const {
        for (int i = 0; i < 4; ++i)
            bytes[at + (littleEndian ? i : 3 - i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
};

bool IsFrame(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kHeadSize && std::memcmp(bytes.data(), "TSLF", 4) == 0 && bytes[4] <= 1;
}

void Seal(std::span<std::uint8_t> frame, int depth);

bool IsArchive(std::span<const std::uint8_t> frame) {
    return IsFrame(frame) && frame[5] == 0 &&
           std::equal(frame.begin() + 8, frame.begin() + 16, tessil::MakeTag("archive").begin());
}

/// An archive's body is a count, then a name and a chunk for each file. Each run of bytes goes to `visit` as long as
/// the layout can be followed.
template <class Visit>
void ForEachFile(Numbers body, Visit visit) {
    std::size_t at = 4;
    const auto next = [&]() -> std::optional<std::span<std::uint8_t>> {
        if (at + 4 > body.bytes.size() || body.Get(at) > body.bytes.size() - at - 4)
            return std::nullopt;
        const std::size_t length = body.Get(at);
        at += 4 + length;
        return body.bytes.subspan(at - length, length);
    };
    if (body.bytes.size() < 4)
        return;
    for (std::uint32_t count = body.Get(0); count > 0; --count) {
        const auto name = next();
        const auto file = name ? next() : std::nullopt;
        if (!file)
            return;
        visit(*name, *file);
    }
}

void Seal(std::span<std::uint8_t> frame, int depth) {
    if (depth > kMaxDepth || !IsFrame(frame))
        return;
    const Numbers head{frame, frame[4] == 1};
    const auto stored = static_cast<std::uint32_t>(frame.size() - kHeadSize);
    head.Put(20, stored);
    const bool compressed = frame[5] != 0;
    if (!compressed)
        head.Put(24, stored);
    if (IsArchive(frame)) {
        ForEachFile({frame.subspan(kHeadSize), head.littleEndian},
                    [&](std::span<std::uint8_t>, std::span<std::uint8_t> file) { Seal(file, depth + 1); });
    }
    // Each file in an archive is whole, with a CRC of its own.
    head.Put(28, Crc32(frame.subspan(kHeadSize), Crc32(frame.first(28))));
}

} // namespace

void SealFrame(Bytes& file) {
    Seal(file, 0);
}

std::vector<Bytes> SplitArchive(Bytes archive) {
    std::vector<Bytes> parts;
    if (!IsArchive(archive))
        return parts;
    const Numbers body{std::span(archive).subspan(kHeadSize), archive[4] == 1};
    ForEachFile(body, [&](std::span<std::uint8_t> name, std::span<std::uint8_t> file) {
        Bytes& part = parts.emplace_back(archive.begin(), archive.begin() + kHeadSize);
        part.resize(kHeadSize + 12 + name.size() + file.size());
        const Numbers numbers{std::span(part).subspan(kHeadSize), body.littleEndian};
        numbers.Put(0, 1);
        numbers.Put(4, static_cast<std::uint32_t>(name.size()));
        std::ranges::copy(name, part.begin() + kHeadSize + 8);
        numbers.Put(8 + name.size(), static_cast<std::uint32_t>(file.size()));
        std::ranges::copy(file, part.begin() + kHeadSize + 12 + name.size());
        SealFrame(part);
    });
    return parts;
}

std::vector<Bytes> FramesIn(Bytes archive) {
    std::vector<Bytes> frames;
    if (!IsArchive(archive))
        return frames;
    ForEachFile({std::span(archive).subspan(kHeadSize), archive[4] == 1},
                [&](std::span<std::uint8_t>, std::span<std::uint8_t> file) {
                    if (IsFrame(file))
                        frames.emplace_back(file.begin(), file.end());
                });
    return frames;
}

void SealBundle(Bytes& bundle) {
    if (bundle.size() < 16 || std::memcmp(bundle.data(), "CVBUNDLE", 8) != 0)
        return;
    Numbers{bundle, true}.Put(12, Crc32(std::span(bundle).subspan(16)));
}

void SealPng(Bytes& file) {
    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin()))
        return;
    const Numbers numbers{file, false};
    // Each chunk: its data's length, its type, its data, and the CRC of its type and data.
    for (std::size_t at = sizeof kSignature; file.size() - at >= 12;) {
        const std::size_t length = numbers.Get(at);
        if (length > file.size() - at - 12)
            return;
        numbers.Put(at + 8 + length, Crc32(std::span(file).subspan(at + 4, length + 4)));
        at += 12 + length;
    }
}

} // namespace fuzz
