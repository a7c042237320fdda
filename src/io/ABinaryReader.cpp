/*
 * Decodes numbers, strings, lists and framed objects through a native reader made on a shared
 * native stream. Errors travel in two ways: a plain number that cannot be read only marks the
 * stream, while bad strings and counts throw at once. ReadObject joins the two, checking the mark
 * after the frame's header and again after its body. A compressed body is unpacked into a stream
 * of its own, and a second reader, one level deeper, reads the same object from there.
 */
#include "io/ABinaryReader.h"

#include "io/NativeMemory.h"

#include <algorithm>

namespace AIO {

namespace {

/// Each level is read by recursion, so a downloaded file must not choose the depth.
constexpr int kMaxCompressionDepth = 4;
/// Even an empty string has its length.
constexpr std::size_t kMinStringSize = 4;

[[noreturn]] void ThrowNotValid() {
    throw engine::FormatError("ReadObject format not valid.");
}

// T must consist of packed floats only, because its size gives their number: 12 bytes make 3
// floats, 64 bytes make 16. The call's result is not looked at here, so a failure shows only in
// the stream's mark.
template <class T>
T ReadFloats(TessilHandle reader) {
    T value{};
    AIO_BinaryReader_ReadPrimitiveArrayWithoutSize(reader, &value, sizeof(T) / sizeof(float), sizeof(float));
    return value;
}

std::vector<std::string> ReadStrings(ABinaryReader& reader, std::string (ABinaryReader::*read)(), const char* error) {
    std::vector<std::string> strings;
    // The count is read once, before the first string. With 40 bytes left, 10 strings pass the
    // check and 11 throw before anything is stored.
    for (std::size_t left = reader.ReadCount(kMinStringSize, error); left > 0; --left)
        strings.push_back((reader.*read)());
    return strings;
}

} // namespace

/// Enters a frame, and leaves it however the scope ends.
class ABinaryReader::FileBeginEndGuard {
public:
    explicit FileBeginEndGuard(TessilHandle reader) : _NativeHandle(reader) {
        AIO_BinaryReader_BeginFile(reader, &fileInfo);
    }
    // A copy would end the same frame twice.
    FileBeginEndGuard(const FileBeginEndGuard&) = delete;
    ~FileBeginEndGuard() { AIO_BinaryReader_EndFile(_NativeHandle); }

    FileInfo fileInfo{};

private:
    TessilHandle _NativeHandle;
};

// Shares the native stream, so this reader holds its own reference to it beside the caller's
// Stream object.
ABinaryReader::ABinaryReader(Stream& stream) : _Stream(ABase::NativeRef::Share(stream.natvieHandle())) {
    stream.Open();
    stream.setReadWriteMode(ReadWriteMode::Read);
    _NativeHandle = AIO_BinaryReader_New(_Stream.get());
    if (!_NativeHandle)
        throw engine::OutOfMemoryError("ABinaryReader");
}

void ABinaryReader::Close() {
    // Asked first, because the next line gives up the stream. After a Close both members are
    // empty, so a second one logs nothing and does not destroy the same reader again.
    const bool bad = _Stream && AIO_Stream_IsReadBad(_Stream.get());
    _Stream.Reset();
    AIO_BinaryReader_Destroy(std::exchange(_NativeHandle, nullptr));
    if (bad)
        Log::Error("ABinaryRead meet error data.");
}

void ABinaryReader::ReadObject(IVNSerialization& object) {
    if (!_NativeHandle)
        throw engine::FormatError("ReadObject on a closed reader.");
    {
        // The inner scope makes the guard leave the frame before the last check below, also when
        // the object's own reading throws.
        const FileBeginEndGuard frame(_NativeHandle);
        const FileTag tag = object.headerTag();
        // Older versions pass, and the object gets fileInfo to tell them apart: with a latest
        // version of 3, files of version 1 to 3 are read and 4 is refused.
        if (frame.fileInfo.ver > object.latestVersion() || !frame.fileInfo.CheckTag(tag))
            throw engine::FormatError(tag + " in ReadObject format not match data.");
        // The frame is cut short or fails its CRC: there is nothing for the object to read.
        if (AIO_Stream_IsReadBad(_Stream.get()))
            ThrowNotValid();
        if (frame.fileInfo.encrypt != 0)
            ReadCompressed(object);
        else
            object.ReadFrom(*this, frame.fileInfo);
    }
    // Number reads report nothing themselves, so an object that ran past the end of its data is
    // found out here.
    if (AIO_Stream_IsReadBad(_Stream.get()))
        ThrowNotValid();
}

void ABinaryReader::ReadCompressed(IVNSerialization& object) {
    // The outermost reader has depth 0 and each inner one adds 1. Readers of depth 0 to 3 may
    // unpack, so four nested layers are read and a fifth throws.
    if (m_compressionDepth >= kMaxCompressionDepth)
        ThrowNotValid();
    ABase::NativeRef file = ABase::NativeRef::Adopt(AIO_BinaryReader_ReadDecompressedFile(_NativeHandle));
    if (!file)
        ThrowNotValid();
    Stream stream(std::move(file), ReadWriteMode::Read);
    ABinaryReader inner(stream);
    inner.m_compressionDepth = m_compressionDepth + 1;
    // The unpacked data is a complete framed file, so its tag and version are checked again for
    // the same object.
    inner.ReadObject(object);
}

bool ABinaryReader::ReadBoolean() {
    return AIO_BinaryReader_ReadUInt8(_NativeHandle) != 0;
}
std::uint8_t ABinaryReader::ReadByte() {
    return AIO_Stream_ReadByte(_Stream.get());
}
std::uint16_t ABinaryReader::ReadUInt16() {
    return AIO_BinaryReader_ReadUInt16(_NativeHandle);
}
std::uint32_t ABinaryReader::ReadUInt32() {
    return AIO_BinaryReader_ReadUInt32(_NativeHandle);
}
std::uint64_t ABinaryReader::ReadUInt64() {
    return AIO_BinaryReader_ReadUInt64(_NativeHandle);
}
float ABinaryReader::ReadSingle() {
    return AIO_BinaryReader_ReadSingle(_NativeHandle);
}
double ABinaryReader::ReadDouble() {
    return AIO_BinaryReader_ReadDouble(_NativeHandle);
}

Bytes ABinaryReader::ReadBytes(int count) {
    if (count < 0)
        throw engine::OutOfRangeError("ReadBytes count is negative.");
    // Asking for one byte more than there is marks the stream, without allocating for a false count.
    const std::int64_t available = AIO_Stream_GetSize(_Stream.get()) - AIO_Stream_Tellg(_Stream.get());
    // With 10 bytes left, a count of 1000 asks for 11 and ends with the 10 that were read; a count
    // of 5 asks for just 5. The negative count is refused above because clamp needs its bounds in
    // order.
    Bytes bytes(std::clamp<std::int64_t>(available + 1, 0, count));
    bytes.resize(AIO_Stream_ReadBytes(_Stream.get(), bytes.data(), detail::NativeSize(bytes.size())));
    return bytes;
}

void ABinaryReader::Read(std::span<char16_t>) {
    throw engine::NotSupportedError("Serialization  Read(char[] buffer, int index, int count) not spported!");
}
void ABinaryReader::ReadChar() {
    throw engine::NotSupportedError("Serialization ReadChar not spported!");
}
void ABinaryReader::ReadChars(int) {
    throw engine::NotSupportedError("Serialization ReadChars not spported!");
}
void ABinaryReader::ReadDecimal() {
    throw engine::NotSupportedError("Serialization ReadDecimal not spported!");
}

std::string ABinaryReader::ReadString() {
    // Works in two steps: the first call gives the length and the second copies that same string,
    // so no other read may come between them.
    return CopyLastString(AIO_BinaryReader_PreReadString(_NativeHandle), "ReadString wrong. File corrupted!");
}

std::string ABinaryReader::ReadStringObsolete() {
    return CopyLastString(AIO_BinaryReader_PreReadStringObsolete(_NativeHandle),
                          "ReadStringObsolete wrong. File corrupted!");
}

std::string ABinaryReader::CopyLastString(int length, const char* error) {
    // A negative length stands for a failed read; 0 is a valid empty string.
    if (length < 0)
        throw engine::InvalidDataError(error);
    std::string text(length, '\0');
    if (!AIO_BinaryReader_CopyLastString(_NativeHandle, text.data(), length))
        throw engine::InvalidDataError("CopyLastString wrong. File corrupted!");
    return text;
}

std::vector<std::string> ABinaryReader::ReadStringArray() {
    return ReadStrings(*this, &ABinaryReader::ReadString, "ReadString wrong. File corrupted!");
}

std::vector<std::string> ABinaryReader::ReadStringArrayObsolete() {
    return ReadStrings(*this, &ABinaryReader::ReadStringObsolete, "ReadStringObsolete wrong. File corrupted!");
}

Vec3 ABinaryReader::ReadVector3() {
    return ReadFloats<Vec3>(_NativeHandle);
}
Vec4 ABinaryReader::ReadVector4() {
    return ReadFloats<Vec4>(_NativeHandle);
}
Quat ABinaryReader::ReadQuaternion() {
    return ReadFloats<Quat>(_NativeHandle);
}
Mat4 ABinaryReader::ReadMatrix4x4() {
    return ReadFloats<Mat4>(_NativeHandle);
}

Vec4 ABinaryReader::ReadVector4Obsolete() {
    const Vec4 stored = ReadVector4();
    // Moves w from the front to the end: stored 1, 0, 0, 0 becomes x = y = z = 0 and w = 1.
    return {stored[1], stored[2], stored[3], stored[0]};
}

Quat ABinaryReader::ReadQuaternionObsolete() {
    const Vec4 value = ReadVector4Obsolete();
    return engine::MakeQuat(value.x, value.y, value.z, value.w);
}

Color ABinaryReader::ReadColorObsolete() {
    const Vec4 stored = ReadVector4();
    // Reverses the order: stored 1, 0.2, 0.5, 0.8 becomes red 0.8, green 0.5, blue 0.2, alpha 1.
    return {stored[3], stored[2], stored[1], stored[0]};
}

std::size_t ABinaryReader::ReadCount(std::size_t minItemSize, const char* error) {
    // Held in 64 bits so that the product below does not wrap: 0x40000000 items of 4 bytes would
    // come to 0 in 32 bits and pass. A count written as -1 reads as 4294967295, and so fails for
    // want of bytes.
    const std::uint64_t count = ReadUInt32();
    const auto bytesLeft = static_cast<std::uint64_t>(AIO_BinaryReader_GetBytesLeft(_NativeHandle));
    // An item size of 0 counts as 1, or else any count would pass.
    if (count * std::max<std::size_t>(minItemSize, 1) > bytesLeft)
        throw engine::InvalidDataError(error);
    return count;
}

void ABinaryReader::ReadItems(void* items, std::size_t count, std::size_t itemSize, int fieldCount, int fieldSize,
                              const char* error) {
    const std::uint64_t fields = detail::FieldTotal(count, itemSize, fieldCount, fieldSize);
    // An empty list skips the native call, as an empty vector may have no storage to point to.
    if (count > 0 && !AIO_BinaryReader_ReadPrimitiveArrayWithoutSize(_NativeHandle, items, fields, fieldSize))
        throw engine::InvalidDataError(error);
}

Ref<DataChunk> ABinaryReader::ReadDataChunk() {
    const auto chunk = MakeRef<DataChunk>(AIO_BinaryReader_ReadDataChunk(_NativeHandle));
    return chunk->length() > 0 ? chunk : nullptr;
}

void ABinaryReader::ReadNativeObject(ABase::AObject& object) {
    if (!AIO_BinaryReader_ReadNativeObject(_NativeHandle, object.nativeHandle()))
        throw engine::FormatError("ReadNativeEmbededObject wrong.");
    // Runs only after the body was read successfully, so the object never follows up on a failed
    // read.
    object.OnPostRead();
}

} // namespace AIO
