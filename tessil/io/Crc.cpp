#include "tessil/io/Crc.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define TESSIL_FOLDED_CRC 1
#else
#define TESSIL_FOLDED_CRC 0
#endif

namespace tessil {
namespace {

Bytes SideFileBytes(uint32_t crc) {
    return {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
            static_cast<uint8_t>(crc >> 24)};
}

#if TESSIL_FOLDED_CRC

// Kept files of several megabytes are checked on the main thread as they are read, and zlib's CRC looks up a table
// for every byte. Folding the bytes with carry-less products runs several times faster and gives the same CRC: four
// lanes of 128 bits are folded 64 bytes at a time, then into one lane, and the last 64 bits are reduced to 32 by
// Barrett's method. The constants are powers of x modulo the reflected polynomial 0xEDB88320.
constexpr size_t kFoldedCrcMinimum = 64;

bool HasCarrylessMultiply() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

__m128i Load(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

/// The two halves of `a` times those of `k`, folded onto `b`.
[[gnu::target("pclmul,sse4.1")]] __m128i Fold(__m128i a, __m128i k, __m128i b) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

/// The CRC register after `size` bytes, a multiple of 16 of at least 64, starting from the register `crc`.
[[gnu::target("pclmul,sse4.1")]] uint32_t FoldedCrc(const uint8_t* bytes, size_t size, uint32_t crc) {
    alignas(16) static constexpr uint64_t kFourLanes[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static constexpr uint64_t kOneLane[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static constexpr uint64_t kTo64[] = {0x0163cd6124, 0};
    alignas(16) static constexpr uint64_t kBarrett[] = {0x01db710641, 0x01f7011641};

    __m128i x1 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(bytes + 16);
    __m128i x3 = Load(bytes + 32);
    __m128i x4 = Load(bytes + 48);
    bytes += 64;
    size -= 64;

    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFourLanes));
    for (; size >= 64; bytes += 64, size -= 64) {
        x1 = Fold(x1, k, Load(bytes));
        x2 = Fold(x2, k, Load(bytes + 16));
        x3 = Fold(x3, k, Load(bytes + 32));
        x4 = Fold(x4, k, Load(bytes + 48));
    }

    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kOneLane));
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
    for (; size >= 16; bytes += 16, size -= 16)
        x1 = Fold(x1, k, Load(bytes));

    // 128 bits to 64.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kTo64));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), _mm_srli_si128(x1, 4));

    // 64 bits to 32.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
    __m128i reduced = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    reduced = _mm_clmulepi64_si128(_mm_and_si128(reduced, low32), k, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, reduced), 1));
}

#endif

} // namespace

uint32_t Crc32(ByteView bytes, uint32_t before) {
    // zlib takes a null buffer as the request to start over.
    if (bytes.empty())
        return before;
#if TESSIL_FOLDED_CRC
    if (bytes.size() >= kFoldedCrcMinimum && HasCarrylessMultiply()) {
        const size_t folded = bytes.size() & ~size_t{15};
        before = ~FoldedCrc(bytes.data(), folded, ~before);
        bytes = bytes.subspan(folded);
        if (bytes.empty())
            return before;
    }
#endif
    return static_cast<uint32_t>(crc32_z(before, bytes.data(), bytes.size()));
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
