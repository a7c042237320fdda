#pragma once

#include "tessil/api/io.h"
#include "tessil/io/DataChunk.h"

namespace tessil {

/// Hands a chunk to the caller of the C interface. No chunk gives the empty pair.
inline TessilChunk ToCaller(Ptr<DataChunk> chunk) {
    const auto length = static_cast<int32_t>(chunk ? chunk->size() : 0);
    return {chunk.Detach(), length};
}

} // namespace tessil
