/*
 * Hashes a name's bytes; checksums from 0x80000000 up come out negative.
 */
#include "engine/base/NameHash.h"

#include <zlib.h>

namespace engine {

std::int32_t NameHash(std::string_view name) {
    return static_cast<std::int32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(name.data()), name.size()));
}

} // namespace engine
