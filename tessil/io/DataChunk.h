#pragma once

#include "tessil/io/Stream.h"

namespace tessil {

/// A block of bytes, in memory or in a file, that is passed around by reference.
class DataChunk final : public Object {
public:
    explicit DataChunk(Bytes bytes) : DataChunk(Storage::FromBytes(std::move(bytes))) {}
    explicit DataChunk(std::shared_ptr<Storage> storage) : m_sharedStream(New<Stream>(std::move(storage))) {}

    const Storage& storage() const { return *m_sharedStream->storage(); }
    size_t size() const { return storage().size(); }
    /// Whether the bytes are a compressed frame.
    bool isCompressed() const;

    /// The stream that the C interface hands out, whose position all its users share.
    const Ptr<Stream>& sharedStream() const { return m_sharedStream; }
    /// A stream with a position of its own, which is how the library itself reads a chunk.
    Ptr<Stream> OpenStream() const { return New<Stream>(m_sharedStream->storage()); }

    /// Writes the bytes, unpacked if they are compressed, to a cache file with its CRC side file,
    /// and returns a chunk of what was written: read from that file when it has at least
    /// `fileThreshold` bytes, otherwise held in memory. Throws, writing nothing, unless the bytes
    /// and what they unpack to are each one intact frame.
    Ptr<DataChunk> UnpackToCacheFile(const std::string& path, const std::string& crcPath, size_t fileThreshold) const;

private:
    Ptr<Stream> m_sharedStream;
};

} // namespace tessil
