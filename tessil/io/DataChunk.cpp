/*
 * Recognises compressed frames and writes a chunk as a cache pair, plain bytes at one path and
 * their CRC at another. UnpackToCacheFile checks the bytes before and after unpacking, writes both
 * files and then decides whether the returned chunk reads from the file or from memory.
 */
#include "tessil/io/DataChunk.h"

#include "tessil/io/BinaryReader.h"
#include "tessil/io/Crc.h"

#include <stdexcept>

namespace tessil {

bool DataChunk::isCompressed() const {
    const auto head = FrameHead::ReadAt(storage(), 0);
    return head && head->compression != Compression::None;
}

namespace {

/// A cache pair vouches for its bytes, so it is made only of a file that has vouched for itself.
void RequireWholeFrame(const Storage& bytes, const std::string& path) {
    if (const std::string damage = WholeFrameDamage(bytes); !damage.empty())
        throw std::runtime_error("not cached as " + path + ": " + damage);
}

} // namespace

Ptr<DataChunk> DataChunk::UnpackToCacheFile(const std::string& path, const std::string& crcPath,
                                            size_t fileThreshold) const {
    RequireWholeFrame(storage(), path);
    Ptr<Stream> plain = OpenStream();
    if (isCompressed()) {
        BinaryReader reader(plain);
        reader.BeginFrame();
        plain = reader.ReadDecompressed();
        if (!plain)
            throw std::runtime_error("not cached as " + path + ": the packed bytes do not unpack");
        RequireWholeFrame(*plain->storage(), path);
    }
    std::shared_ptr<Storage> bytes = plain->storage();
    if (!WriteFile(path, *bytes) || !SaveCrcFile(*bytes, crcPath))
        return nullptr;

    // With a threshold of 1000, a result of 1000 bytes is read from the new file and one of 999 is
    // held in memory.
    if (bytes->size() >= fileThreshold) {
        bytes = Storage::OpenFile(path);
    } else if (bytes->isFile()) {
        // Few bytes that still lie in another file are copied, so that the returned chunk does not
        // depend on it.
        bytes = Storage::FromBytes(bytes->ReadAll());
    }
    if (!bytes)
        return nullptr;
    return New<DataChunk>(std::move(bytes));
}

} // namespace tessil
