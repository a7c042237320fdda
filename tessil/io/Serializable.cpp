/*
 * Saves an object as one frame in a new stream and loads it back from a stream of the chunk's own.
 */
#include "tessil/io/Serializable.h"

#include "tessil/io/BinaryReader.h"
#include "tessil/io/BinaryWriter.h"

namespace tessil {

Ptr<DataChunk> Save(const Serializable& object, Compression compression, std::endian byteOrder, uint16_t platform) {
    const auto stream = New<Stream>();
    // The writer is a temporary: its destructor, which flags a frame left open, has run before the
    // flag is read.
    BinaryWriter(stream, byteOrder, platform).WriteObject(object, compression);
    if (stream->isWriteBad())
        return nullptr;
    return New<DataChunk>(stream->storage());
}

bool Load(Serializable& object, const DataChunk& file) {
    return BinaryReader(file.OpenStream()).ReadObject(object);
}

} // namespace tessil
