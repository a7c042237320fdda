// The C interface of streams, chunks and CRC side files.

#include "tessil/core/Environment.h"
#include "tessil/io/ChunkHandle.h"
#include "tessil/io/Crc.h"
#include "tessil/io/Text.h"

#include <filesystem>

using namespace tessil;

namespace {

constexpr int32_t kWriteMode = 2;
constexpr uint32_t kCrcSaveFailed = 0xFFFFFFFF;

// Throws rather than casts, since -1 would turn into a huge size_t. It has to run inside the
// lambda given to Guard so that the exception is raised there.
size_t ToSize(int32_t value) {
    if (value < 0)
        throw std::invalid_argument("negative size");
    return static_cast<size_t>(value);
}

std::string ToPath(const char* path) {
    return path ? path : "";
}

std::shared_ptr<Storage> Copy(const uint8_t* data, int32_t size) {
    return Storage::FromBytes(Bytes(data, data + ToSize(size)));
}

// With a release function, `hold` calls it on the context when the last reference goes. It is
// filled before ToSize can throw, so a negative size releases the memory too. Without one, the
// caller has to keep the memory alive for the storage.
std::shared_ptr<Storage> Borrow(uint8_t* data, int32_t size, TessilMemoryOwner owner) {
    std::shared_ptr<void> hold;
    if (owner.release)
        hold.reset(owner.context, owner.release);
    return Storage::Borrow({data, ToSize(size)}, std::move(hold));
}

TessilHandle NewStream(std::shared_ptr<Storage> storage) {
    return storage ? New<Stream>(std::move(storage)).Detach() : nullptr;
}

TessilChunk NewChunk(std::shared_ptr<Storage> storage) {
    return storage ? ToCaller(New<DataChunk>(std::move(storage))) : TessilChunk{};
}

// Goes past the stream to its whole storage, so work on the result starts at the first byte and
// neither moves a position nor sets a flag.
const Storage& BytesOf(TessilHandle stream) {
    return *Cast<Stream>(stream).storage();
}

// Origin 0 counts from the start, 1 from `current`, 2 from the end; others throw. In 100 bytes,
// offset -10 from origin 2 gives 90. The 64-bit sum cannot overflow, and a result outside the
// stream is left for SeekRead or SeekWrite to refuse.
int64_t SeekTarget(const Stream& stream, size_t current, int32_t offset, int32_t origin) {
    const std::array<size_t, 3> origins{0, current, stream.size()};
    return static_cast<int64_t>(origins.at(ToSize(origin))) + offset;
}

} // namespace

TessilHandle AIO_Stream_New(int32_t capacity) {
    return Guard([&] { return NewStream(Storage::WithCapacity(ToSize(capacity))); });
}

TessilHandle AIO_Stream_NewWithData(const uint8_t* data, int32_t size) {
    return Guard([&] { return NewStream(Copy(data, size)); });
}

TessilHandle AIO_Stream_NewWithSharedData(uint8_t* data, int32_t size, TessilMemoryOwner owner) {
    return Guard([&] { return NewStream(Borrow(data, size, owner)); });
}

TessilHandle AIO_Stream_NewWithLocalFile(const char* path, int32_t mode) {
    return Guard(
        [&] { return NewStream((mode == kWriteMode ? Storage::CreateFile : Storage::OpenFile)(ToPath(path))); });
}

TessilHandle AIO_Stream_NewWithAppAssetFile(const char* path) {
    return Guard([&]() -> TessilHandle {
        const auto relative = std::filesystem::path(ToPath(path)).lexically_normal();
        // Normalising turns "a/../b" into "b" and "a/../../b" into "../b". A ".." that remains in
        // a relative path therefore stands at the front, where a look at the first element finds
        // it. A null path arrives here empty.
        if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
            return nullptr;
        return NewStream(Storage::OpenFile(folders().appData + "streaming/" + relative.string()));
    });
}

bool AIO_Stream_IsReadBad(TessilHandle stream) {
    return Guard([&] { return Cast<Stream>(stream).isReadBad(); });
}

bool AIO_Stream_IsWriteBad(TessilHandle stream) {
    return Guard([&] { return Cast<Stream>(stream).isWriteBad(); });
}

void AIO_Stream_Reset(TessilHandle stream, bool resetRead, bool resetWrite) {
    Guard([&] {
        if (resetRead)
            Cast<Stream>(stream).ResetRead();
        if (resetWrite)
            Cast<Stream>(stream).ResetWrite();
    });
}

int32_t AIO_Stream_GetSize(TessilHandle stream) {
    return Guard([&] { return static_cast<int32_t>(Cast<Stream>(stream).size()); });
}

// Unlike a negative count elsewhere, -1 does not throw here: it becomes 4294967295 and ends as a
// failed write on the stream.
void AIO_Stream_SetSize(TessilHandle stream, int32_t size) {
    // A negative size becomes one that no storage accepts.
    Guard([&] { Cast<Stream>(stream).Resize(static_cast<uint32_t>(size)); });
}

int32_t AIO_Stream_Tellg(TessilHandle stream) {
    return Guard([&] { return static_cast<int32_t>(Cast<Stream>(stream).readPosition()); });
}

int32_t AIO_Stream_Tellp(TessilHandle stream) {
    return Guard([&] { return static_cast<int32_t>(Cast<Stream>(stream).writePosition()); });
}

void AIO_Stream_Seekg(TessilHandle stream, int32_t offset, int32_t origin) {
    Guard([&] {
        auto& target = Cast<Stream>(stream);
        target.SeekRead(SeekTarget(target, target.readPosition(), offset, origin));
    });
}

void AIO_Stream_Seekp(TessilHandle stream, int32_t offset, int32_t origin) {
    Guard([&] {
        auto& target = Cast<Stream>(stream);
        target.SeekWrite(SeekTarget(target, target.writePosition(), offset, origin));
    });
}

int32_t AIO_Stream_ReadBytes(TessilHandle stream, uint8_t* buffer, int32_t count) {
    return Guard([&] { return static_cast<int32_t>(Cast<Stream>(stream).Read({buffer, ToSize(count)})); });
}

const uint8_t* AIO_Stream_ReadInPlace(TessilHandle stream, int32_t count) {
    return Guard([&] {
        Stream& source = Cast<Stream>(stream);
        const uint8_t* start = nullptr;
        const auto lend = [&](ByteView bytes) {
            start = bytes.data();
            return true;
        };
        // A file gives null, as its data would come in blocks and not as one lasting piece. The
        // position moves only after a successful visit, and a range that does not fit sets no
        // flag. The pointer is good only until the memory is freed or moved by growth.
        if (!source.storage()->isFile() && source.storage()->Visit(source.readPosition(), ToSize(count), lend))
            source.SeekRead(static_cast<int64_t>(source.readPosition()) + count);
        return start;
    });
}

// A read past the end leaves the preset 0, so only the stream's read flag tells it from a stored
// zero byte.
uint8_t AIO_Stream_ReadByte(TessilHandle stream) {
    uint8_t value = 0;
    AIO_Stream_ReadBytes(stream, &value, 1);
    return value;
}

void AIO_Stream_WriteBytes(TessilHandle stream, const uint8_t* bytes, int32_t count) {
    Guard([&] { Cast<Stream>(stream).Write({bytes, ToSize(count)}); });
}

void AIO_Stream_WriteByte(TessilHandle stream, uint8_t value) {
    AIO_Stream_WriteBytes(stream, &value, 1);
}

bool AIO_Stream_WriteBytesToFile(TessilHandle stream, const char* path) {
    return Guard([&] { return WriteFile(ToPath(path), BytesOf(stream)); });
}

// Counts the bytes of the decoded UTF-8, not its characters: U+00E9 counts as 2 and a leading byte
// order mark as none. This is the capacity that AIO_Stream_CopyTextChars needs for the whole text.
int32_t AIO_Stream_GetTextCharCount(TessilHandle stream) {
    return Guard([&] { return static_cast<int32_t>(DecodeText(BytesOf(stream).ReadAll()).size()); });
}

// Decodes the stream afresh, cuts at `capacity` even inside a multi-byte character and adds no
// terminating zero, so the caller has to go by the returned length.
int32_t AIO_Stream_CopyTextChars(TessilHandle stream, char* buffer, int32_t capacity) {
    return Guard(
        [&] { return static_cast<int32_t>(DecodeText(BytesOf(stream).ReadAll()).copy(buffer, ToSize(capacity))); });
}

TessilChunk AIO_DataChunk_New(const uint8_t* data, int32_t length) {
    return Guard([&] { return NewChunk(Copy(data, length)); });
}

TessilChunk AIO_DataChunk_NewWithSharedData(uint8_t* data, int32_t length, TessilMemoryOwner owner) {
    return Guard([&] { return NewChunk(Borrow(data, length, owner)); });
}

TessilChunk AIO_DataChunk_NewWithLocalFile(const char* path) {
    return Guard([&] { return NewChunk(Storage::OpenFile(ToPath(path))); });
}

// The chunk is given the stream's own storage, not a copy of its bytes.
TessilChunk AIO_DataChunk_NewWithStream(TessilHandle stream) {
    return Guard([&] { return NewChunk(Cast<Stream>(stream).storage()); });
}

TessilHandle AIO_DataChunk_GetMemoryStream(TessilHandle chunk, bool refStream) {
    return Guard([&]() -> TessilHandle {
        Ptr<Stream> stream = Cast<DataChunk>(chunk).sharedStream();
        // Detach leaves a reference with the caller, who then has to release it. With get() the
        // local reference ends on return, so something else has to keep the stream alive while the
        // handle is used.
        return refStream ? stream.Detach() : stream.get();
    });
}

bool AIO_DataChunk_IsFileStream(TessilHandle chunk) {
    return Guard([&] { return Cast<DataChunk>(chunk).storage().isFile(); });
}

bool AIO_DataChunk_IsCompressed(TessilHandle chunk) {
    return Guard([&] { return Cast<DataChunk>(chunk).isCompressed(); });
}

TessilChunk AIO_DataChunk_DecompressAndReopenFromCacheFile(TessilHandle chunk, const char* path, const char* crcPath,
                                                           int32_t fileThreshold) {
    return Guard([&] {
        return ToCaller(Cast<DataChunk>(chunk).UnpackToCacheFile(ToPath(path), ToPath(crcPath), ToSize(fileThreshold)));
    });
}

bool AIO_DataChunk_WriteBytesToFile(TessilHandle chunk, const char* path) {
    return Guard([&] { return WriteFile(ToPath(path), Cast<DataChunk>(chunk).storage()); });
}

uint32_t Crc32_CalCrc32ForFile(TessilHandle stream) {
    return Guard([&] { return Crc32(BytesOf(stream)).value_or(0); });
}

// value_or stands outside Guard, so an empty optional becomes kCrcSaveFailed whether it comes from
// SaveCrcFile or from Guard itself.
uint32_t Crc32_SaveFileBytesCrcFile(TessilHandle stream, const char* crcPath) {
    return Guard([&] { return SaveCrcFile(BytesOf(stream), ToPath(crcPath)); }).value_or(kCrcSaveFailed);
}

bool Crc32_CheckFileBytesCrcFile(TessilHandle stream, const char* crcPath) {
    return Guard([&] { return CheckCrcFile(BytesOf(stream), ToPath(crcPath)); });
}
