/*
 * Hands typed values to a native writer made over a stream, and brackets them in frames between
 * BeginFile and EndFile. No write looks at a result, so a failure stays in the stream's bad flag
 * until Close reads it. Lists go out as a 32-bit count and then their items, and optional objects
 * as a flag and then their content. Close and the destructor both end in Release, which can run
 * twice.
 */
#include "io/ABinaryWriter.h"

#include "io/NativeMemory.h"

namespace AIO {

ABinaryWriter::ABinaryWriter(Stream& stream, bool isLittleEndian, ResourcePlatform resourcePlatform, bool leaveOnOpen)
    : _Stream(ABase::NativeRef::Share(stream.natvieHandle())),
      m_streamToClose(leaveOnOpen ? nullptr : ABase::Shared(&stream)) {
    stream.Open();
    stream.setReadWriteMode(ReadWriteMode::Write);
    // The constructor throws before the writer exists as an object, so the destructor, and with it
    // Release, does not run for a failed creation.
    _NativeHandle = AIO_BinaryWriter_New(_Stream.get(), static_cast<std::int32_t>(resourcePlatform), isLittleEndian);
    if (!_NativeHandle)
        throw engine::OutOfMemoryError("BinaryWriter.New");
}

void ABinaryWriter::Close() {
    // The flag has to be read before Release lets go of _Stream. Release comes before the throw,
    // so the writer is given up even when Close reports an error.
    const bool bad = _Stream && AIO_Stream_IsWriteBad(_Stream.get());
    Release();
    if (bad)
        throw engine::IOError("ABinaryWriter meet error.");
}

// The native writer is destroyed before the stream under it is dropped and closed. Each exchange
// leaves null behind, so when the destructor follows Close there is no second stream->Close().
void ABinaryWriter::Release() {
    AIO_BinaryWriter_Destroy(std::exchange(_NativeHandle, nullptr));
    _Stream.Reset();
    if (const auto stream = std::exchange(m_streamToClose, nullptr))
        stream->Close();
}

void ABinaryWriter::BeginFile(std::string_view tag, std::uint32_t latestVersion,
                              FileInfo::EncryptMethod encryptMethod) {
    // The native call receives a bare pointer without a length, so this check guarantees that
    // eight bytes are there. FileInfo::MakeTag pads a short word to fit: "MESH" has 4 characters
    // and gets 4 underscores, "MESH____". A longer word is not cut and is refused here, as is an
    // empty tag.
    if (tag.size() != sizeof(FileInfo::tag))
        throw engine::ArgumentError("BeginFile tag must 8 bytes.");
    AIO_BinaryWriter_BeginFile(_NativeHandle, reinterpret_cast<const std::uint8_t*>(tag.data()), latestVersion,
                               static_cast<std::uint32_t>(encryptMethod));
}

void ABinaryWriter::EndFile() {
    AIO_BinaryWriter_EndFile(_NativeHandle);
}

void ABinaryWriter::WriteObject(const IVNSerialization& object, FileInfo::EncryptMethod encryptMethod) {
    BeginFile(object.headerTag(), object.latestVersion(), encryptMethod);
    // WriteTo calls back into this writer, so an object that embeds others opens further frames
    // before EndFile completes this one.
    object.WriteTo(*this);
    EndFile();
}

// The signed and bool overloads cast to these unsigned ones, which keeps the bit pattern: an
// std::int32_t of -1 goes out as 0xFFFFFFFF.
void ABinaryWriter::Write(std::uint8_t value) {
    AIO_BinaryWriter_WriteUInt8(_NativeHandle, value);
}
void ABinaryWriter::Write(std::uint16_t value) {
    AIO_BinaryWriter_WriteUInt16(_NativeHandle, value);
}
void ABinaryWriter::Write(std::uint32_t value) {
    AIO_BinaryWriter_WriteUInt32(_NativeHandle, value);
}
void ABinaryWriter::Write(std::uint64_t value) {
    AIO_BinaryWriter_WriteUInt64(_NativeHandle, value);
}
void ABinaryWriter::Write(float value) {
    AIO_BinaryWriter_WriteSingle(_NativeHandle, value);
}
void ABinaryWriter::Write(double value) {
    AIO_BinaryWriter_WriteDouble(_NativeHandle, value);
}

// Without this overload a char would be promoted to int and go out as four bytes.
void ABinaryWriter::Write(char) {
    throw engine::NotSupportedError("Serialization Write(char) not spported!");
}

void ABinaryWriter::Write(std::span<const char16_t>) {
    throw engine::NotSupportedError("Serialization Write(char[]) not spported!");
}

void ABinaryWriter::Write(ByteView) {
    throw engine::NotSupportedError(
        "Serialization Write(byte[] value) not spported! Use WriteBytesWithLength/WriteBytesWithoutLength instead.");
}

void ABinaryWriter::Write(std::string_view value) {
    AIO_BinaryWriter_WriteString(_NativeHandle, value.data(), value.size());
}

void ABinaryWriter::WriteObsolete(std::string_view value) {
    AIO_BinaryWriter_WriteStringObsolete(_NativeHandle, value.data(), value.size());
}

void ABinaryWriter::WriteArray(std::span<const std::string> values) {
    // For {"a", "bc"} this writes the count 2 and then the two strings; an empty list is the count
    // 0 alone.
    WriteCount(values.size());
    for (const std::string& value : values)
        Write(value);
}

// Items are passed as one flat run of fields, with no count in front: WritePrimitiveStructArray
// calls WriteCount first, while a single structure or WriteBytesWithoutLength goes without.
void ABinaryWriter::WriteElements(const void* items, std::size_t count, std::size_t itemSize, int fieldCount,
                                  int fieldSize) {
    AIO_BinaryWriter_WritePrimitiveArrayWithoutSize(
        _NativeHandle, items, detail::FieldTotal(count, itemSize, fieldCount, fieldSize), fieldSize);
}

void ABinaryWriter::Write(const Ref<DataChunk>& chunk) {
    if (chunk && chunk->length() > 0)
        AIO_BinaryWriter_WriteDataChunk(_NativeHandle, chunk->nativeHandle());
    else
        WriteCount(0);
}

void ABinaryWriter::WriteEmbedObject(const IVNSerialization* object) {
    // The flag takes one byte. For null it is 0 and nothing follows; otherwise it is 1 and
    // WriteObject adds a frame with its default, EncryptMethod::None.
    Write(object != nullptr);
    if (object)
        WriteObject(*object);
}

void ABinaryWriter::WriteNativeEmbededObject(const ABase::AObject* object) {
    Write(object != nullptr);
    if (object)
        AIO_BinaryWriter_WriteNativeObject(_NativeHandle, object->nativeHandle());
}

} // namespace AIO
