// The C interface of the framed writer and reader.

#include "tessil/io/BinaryReader.h"
#include "tessil/io/BinaryWriter.h"
#include "tessil/io/ChunkHandle.h"

#include <algorithm>
#include <utility>

using namespace tessil;

namespace {

// One object is both what a TessilHandle refers to and the writer itself, so a cast of the handle
// leads straight to the writer.
struct WriterHandle final : Object, BinaryWriter {
    using BinaryWriter::BinaryWriter;
};

struct ReaderHandle final : Object, BinaryReader {
    using BinaryReader::BinaryReader;

    // Carries the text from a PreRead call to CopyLastString, since a C caller must learn the
    // length before it can supply a buffer. The next PreRead overwrites it.
    std::string lastString;
};

/// Guards a call on a writer or reader. An error must also show in the stream's flag, or it would pass for success.
template <class Handle, class Body>
auto With(TessilHandle handle, Body body) {
    // The cast stays outside the inner try because without a target there is no stream to mark.
    // Errors from the body mark the stream first and then go on to Guard.
    return Guard([&] {
        auto& target = Cast<Handle>(handle);
        try {
            return body(target);
        } catch (...) {
            target.Fail();
            throw;
        }
    });
}

// The wrapper's parameter type becomes T and so decides how many bytes are stored. Changing a
// parameter type in the functions below changes the data format.
template <class T>
void WriteNumber(TessilHandle writer, T value) {
    With<WriterHandle>(writer, [&](BinaryWriter& target) { target.Write(value); });
}

// A failed read gives 0, just like a stored 0; the stream's flag tells them apart.
template <class T>
T ReadNumber(TessilHandle reader) {
    return With<ReaderHandle>(reader, [](BinaryReader& source) { return source.Read<T>(); });
}

// The parameter's type picks the overload that fills a given string, not the one that returns a
// new one. The result is the length in UTF-8 bytes after conversion, not the stored count: a euro
// sign stored as one UTF-16 unit gives 3. An empty string gives 0, a failed read -1.
int32_t PreRead(TessilHandle reader, void (BinaryReader::*read)(std::string&)) {
    const auto length = With<ReaderHandle>(reader, [&](ReaderHandle& source) {
        // Into the same string each time, so that reading many makes no buffer for each.
        (source.*read)(source.lastString);
        return source.ok() ? std::optional(static_cast<int32_t>(source.lastString.size())) : std::nullopt;
    });
    return length.value_or(-1);
}

std::endian ToByteOrder(bool isLittleEndian) {
    return isLittleEndian ? std::endian::little : std::endian::big;
}

Compression ToCompression(uint32_t method) {
    // The bound relies on Lzma being the highest enumerator. A method added after it would be
    // refused until this line changes.
    if (method > static_cast<uint32_t>(Compression::Lzma))
        throw std::invalid_argument("unknown compression method");
    return static_cast<Compression>(method);
}

// `len` counts the whole file with its head, the other two lengths just the body. An uncompressed
// body of 100 bytes gives `len` kSize + 100, and 100 for both `uncompressedLen` and
// `compressedLen`. The compression method travels in `encrypt`.
TessilFileInfo ToFileInfo(const FrameHead& head) {
    TessilFileInfo info{.ver = head.version,
                        .fileIsLittleEndian = head.byteOrder == std::endian::little,
                        .encrypt = static_cast<uint32_t>(head.compression),
                        .resourceFeatures = head.platform,
                        .len = static_cast<uint32_t>(FrameHead::kSize + head.storedLength),
                        .crc = head.crc,
                        .headerMagic = FrameHead::kMagic,
                        .uncompressedLen = static_cast<int32_t>(head.unpackedLength),
                        .compressedLen = static_cast<int32_t>(head.storedLength)};
    std::ranges::copy(head.tag, info.tag);
    return info;
}

} // namespace

TessilHandle AIO_BinaryWriter_New(TessilHandle stream, int32_t resourcePlatform, bool isLittleEndian) {
    return Guard([&] {
        // Keeps the low 16 bits, as the head has room for no more: 65541 becomes 5.
        const auto platform = static_cast<uint16_t>(resourcePlatform);
        // Detach passes the reference to the caller, who gives it back through Destroy.
        return New<WriterHandle>(&Cast<Stream>(stream), ToByteOrder(isLittleEndian), platform).Detach();
    });
}

// If this was the last reference, the writer's destructor marks the stream as failed for any file
// still open, so EndFile must come first.
void AIO_BinaryWriter_Destroy(TessilHandle writer) {
    Object_UnRef(writer);
}

void AIO_BinaryWriter_BeginFile(TessilHandle writer, const uint8_t tag[8], uint32_t version, uint32_t encryptMethod) {
    FileTag fileTag{};
    // Reads the full tag size whatever the content, so a shorter tag must be padded by the caller;
    // a terminator does not end it.
    std::copy_n(tag, fileTag.size(), fileTag.begin());
    // The method is converted inside the guarded body so that an unknown one also marks the
    // stream. As an argument it is evaluated before BeginFrame, so no frame is opened then.
    With<WriterHandle>(
        writer, [&](BinaryWriter& target) { target.BeginFrame(fileTag, version, ToCompression(encryptMethod)); });
}

void AIO_BinaryWriter_EndFile(TessilHandle writer) {
    With<WriterHandle>(writer, [](BinaryWriter& target) { target.EndFrame(); });
}

void AIO_BinaryWriter_WriteUInt8(TessilHandle writer, uint8_t value) {
    WriteNumber(writer, value);
}
void AIO_BinaryWriter_WriteUInt16(TessilHandle writer, uint16_t value) {
    WriteNumber(writer, value);
}
void AIO_BinaryWriter_WriteUInt32(TessilHandle writer, uint32_t value) {
    WriteNumber(writer, value);
}
void AIO_BinaryWriter_WriteUInt64(TessilHandle writer, uint64_t value) {
    WriteNumber(writer, value);
}
void AIO_BinaryWriter_WriteSingle(TessilHandle writer, float value) {
    WriteNumber(writer, value);
}
void AIO_BinaryWriter_WriteDouble(TessilHandle writer, double value) {
    WriteNumber(writer, value);
}

void AIO_BinaryWriter_WriteString(TessilHandle writer, const char* text, uint64_t count) {
    // The length comes from `count`, so the text needs no terminator and may contain zero bytes.
    With<WriterHandle>(writer, [&](BinaryWriter& target) { target.WriteString({text, count}); });
}

// Takes UTF-8 like its sibling, but the text is stored as UTF-16.
void AIO_BinaryWriter_WriteStringObsolete(TessilHandle writer, const char* text, uint64_t count) {
    With<WriterHandle>(writer, [&](BinaryWriter& target) { target.WriteObsoleteString({text, count}); });
}

// The count is not stored, so the reading side must know it. `elementSize` is the unit of byte
// swapping and must be that of a single number: three vectors of three floats are 9 elements of 4
// bytes, not 3 of 12.
void AIO_BinaryWriter_WritePrimitiveArrayWithoutSize(TessilHandle writer, const void* elements, uint64_t elementCount,
                                                     uint32_t elementSize) {
    With<WriterHandle>(writer,
                       [&](BinaryWriter& target) { target.WriteElements(elements, elementCount, elementSize); });
}

void AIO_BinaryWriter_WriteDataChunk(TessilHandle writer, TessilHandle chunk) {
    With<WriterHandle>(writer, [&](BinaryWriter& target) { target.WriteChunk(&Cast<DataChunk>(chunk)); });
}

void AIO_BinaryWriter_WriteNativeObject(TessilHandle writer, TessilHandle object) {
    With<WriterHandle>(writer, [&](BinaryWriter& target) { target.WriteObject(Cast<Serializable>(object)); });
}

TessilHandle AIO_BinaryReader_New(TessilHandle stream) {
    return Guard([&] { return New<ReaderHandle>(&Cast<Stream>(stream)).Detach(); });
}

void AIO_BinaryReader_Destroy(TessilHandle reader) {
    Object_UnRef(reader);
}

void AIO_BinaryReader_BeginFile(TessilHandle reader, TessilFileInfo* info) {
    *info = With<ReaderHandle>(reader, [](BinaryReader& source) {
        const FrameHead head = source.BeginFrame();
        // Without a readable head the caller gets all zeros, because converting a blank head would
        // still fill in the magic and a length of kSize. A damaged frame whose head could be read
        // keeps its info, and the failure shows in the stream's flag.
        return head.tag == FileTag{} && !source.ok() ? TessilFileInfo{} : ToFileInfo(head);
    });
}

void AIO_BinaryReader_EndFile(TessilHandle reader) {
    With<ReaderHandle>(reader, [](BinaryReader& source) { source.EndFrame(); });
}

// Gives 0 once a read has failed, so a loop that runs while bytes are left also ends on damaged
// data.
int32_t AIO_BinaryReader_GetBytesLeft(TessilHandle reader) {
    return With<ReaderHandle>(reader, [](BinaryReader& source) { return static_cast<int32_t>(source.bytesLeft()); });
}

uint8_t AIO_BinaryReader_ReadUInt8(TessilHandle reader) {
    return ReadNumber<uint8_t>(reader);
}
uint16_t AIO_BinaryReader_ReadUInt16(TessilHandle reader) {
    return ReadNumber<uint16_t>(reader);
}
uint32_t AIO_BinaryReader_ReadUInt32(TessilHandle reader) {
    return ReadNumber<uint32_t>(reader);
}
uint64_t AIO_BinaryReader_ReadUInt64(TessilHandle reader) {
    return ReadNumber<uint64_t>(reader);
}
float AIO_BinaryReader_ReadSingle(TessilHandle reader) {
    return ReadNumber<float>(reader);
}
double AIO_BinaryReader_ReadDouble(TessilHandle reader) {
    return ReadNumber<double>(reader);
}

// First half of reading a string: this moves past it in the stream and returns the size that
// CopyLastString needs.
int32_t AIO_BinaryReader_PreReadString(TessilHandle reader) {
    return PreRead(reader, &BinaryReader::ReadString);
}

int32_t AIO_BinaryReader_PreReadStringObsolete(TessilHandle reader) {
    return PreRead(reader, &BinaryReader::ReadObsoleteString);
}

bool AIO_BinaryReader_CopyLastString(TessilHandle reader, char* buffer, int32_t capacity) {
    return With<ReaderHandle>(reader, [&](const ReaderHandle& source) {
        // A plain comparison would turn a negative capacity into a huge unsigned number; this way
        // -1 counts as too small. The string is kept on refusal, so the caller can try again with
        // a larger buffer.
        if (std::cmp_less(capacity, source.lastString.size()))
            return false;
        // Writes no terminator.
        std::ranges::copy(source.lastString, buffer);
        return true;
    });
}

// A failed read zeroes the whole destination, so it must have room for all elements even then.
bool AIO_BinaryReader_ReadPrimitiveArrayWithoutSize(TessilHandle reader, void* elements, uint64_t elementCount,
                                                    uint32_t elementSize) {
    return With<ReaderHandle>(
        reader, [&](BinaryReader& source) { return source.ReadElements(elements, elementCount, elementSize); });
}

TessilChunk AIO_BinaryReader_ReadDataChunk(TessilHandle reader) {
    // An empty chunk and a failed read both come back as null from the reader; the stream's flag
    // tells them apart.
    return With<ReaderHandle>(reader, [](BinaryReader& source) { return ToCaller(source.ReadChunk()); });
}

bool AIO_BinaryReader_ReadNativeObject(TessilHandle reader, TessilHandle object) {
    return With<ReaderHandle>(reader,
                              [&](BinaryReader& source) { return source.ReadObject(Cast<Serializable>(object)); });
}

// Needs BeginFile on a compressed file first, and EndFile afterwards to move past the packed
// bytes. The caller owns the returned stream.
TessilHandle AIO_BinaryReader_ReadDecompressedFile(TessilHandle reader) {
    return With<ReaderHandle>(reader, [](BinaryReader& source) { return source.ReadDecompressed().Detach(); });
}

TessilChunk AIO_Serialization_SaveToDataChunk(TessilHandle object, int32_t resourcePlatform, uint32_t encryptMethod,
                                              bool isLittleEndian) {
    // Plain Guard is enough here, as there is no stream of the caller's whose flag would have to
    // show an error.
    return Guard([&] {
        return ToCaller(Save(Cast<Serializable>(object), ToCompression(encryptMethod), ToByteOrder(isLittleEndian),
                             static_cast<uint16_t>(resourcePlatform)));
    });
}

bool AIO_Serialization_LoadFromDataChunk(TessilHandle object, TessilHandle chunk) {
    return Guard([&] { return Load(Cast<Serializable>(object), Cast<DataChunk>(chunk)); });
}
