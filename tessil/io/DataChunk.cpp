#include "tessil/io/DataChunk.h"

#include "tessil/io/BinaryReader.h"
#include "tessil/io/Crc.h"

namespace tessil {

bool DataChunk::isCompressed() const {
    const auto head = FrameHead::ReadAt(storage(), 0);
    return head && head->compression != Compression::None;
}

Ptr<DataChunk> DataChunk::UnpackToCacheFile(const std::string& path, const std::string& crcPath,
                                            size_t fileThreshold) const {
    Ptr<Stream> plain = OpenStream();
    if (isCompressed()) {
        BinaryReader reader(plain);
        reader.BeginFrame();
        plain = reader.ReadDecompressed();
        if (!plain)
            return nullptr;
    }
    std::shared_ptr<Storage> bytes = plain->storage();
    if (!WriteFile(path, *bytes) || !SaveCrcFile(*bytes, crcPath))
        return nullptr;

    if (bytes->size() >= fileThreshold) {
        bytes = Storage::OpenFile(path);
    } else if (bytes->isFile()) {
        bytes = Storage::FromBytes(bytes->ReadAll());
    }
    if (!bytes)
        return nullptr;
    return New<DataChunk>(std::move(bytes));
}

} // namespace tessil
