/*
 * Wraps a native stream handle and turns its failures into exceptions or flags. The constructors
 * all end in the one that takes a NativeRef, which rejects a null handle. Operations such as Read,
 * Write and Seek then fetch the handle through OpenHandle, which throws once the stream is closed,
 * and narrow sizes and offsets to 32 bits with a range check. The holder count decides when the
 * handle is released, and the mode decides which of the two positions is reported and moved.
 */
#include "io/Stream.h"

#include "io/NativeMemory.h"

namespace AIO {

using ABase::NativeRef;
using detail::NativeSize;

namespace {

TessilHandle NewOverData(std::shared_ptr<Bytes> data, int offset, int size, bool shareMemory) {
    Bytes& bytes = Require(data, "data");
    // The sum is taken in 64 bits, since offset 2147483647 plus size 1 would overflow an int. Over
    // 10 bytes, offset 4 with size 6 passes and size 7 throws.
    if (offset < 0 || size < 0 || std::int64_t{offset} + size > std::ssize(bytes))
        throw engine::OutOfRangeError("The stream's range lies outside its data.");
    if (!shareMemory)
        return AIO_Stream_NewWithData(bytes.data() + offset, size);
    // `bytes` refers to the vector and not to the pointer, so moving `data` within this call does
    // not invalidate it. The owner passed along keeps the vector alive.
    return AIO_Stream_NewWithSharedData(bytes.data() + offset, size, detail::NativeOwnerOf(std::move(data)));
}

/// Positions and offsets cross as signed 32-bit numbers too; cut short, one would name another place.
std::int32_t NativeOffset(std::int64_t offset) {
    // Without this test, 4294967300 would be cut to 4. Negative offsets pass, as a seek from the
    // current position or the end may need them.
    if (offset < INT32_MIN || offset > INT32_MAX)
        throw engine::OutOfRangeError("Streams and chunks hold less than 2 GiB.");
    return static_cast<std::int32_t>(offset);
}

// The handle returned is still owned by `native`. `operation` only starts the error text; Seek
// passes "Position" too, so its error carries that name.
TessilHandle OpenHandle(const NativeRef& native, const char* operation) {
    if (!native)
        throw engine::NullReferenceError(std::string(operation) + " _NativeHandle is null. Maybe has been closed");
    return native.get();
}

} // namespace

Stream::Stream(int capacity) : Stream(NativeRef::Adopt(AIO_Stream_New(capacity), "Stream"), ReadWriteMode::Write) {}

Stream::Stream(ByteView data, ReadWriteMode mode)
    : Stream(NativeRef::Adopt(AIO_Stream_NewWithData(data.data(), NativeSize(data.size()))), mode) {}

Stream::Stream(std::shared_ptr<Bytes> data, int offset, int size, bool shareMemory, ReadWriteMode mode)
    : Stream(NativeRef::Adopt(NewOverData(std::move(data), offset, size, shareMemory)), mode) {}

Stream::Stream(const std::string& localFilePath, ReadWriteMode mode)
    : Stream(NativeRef::Adopt(AIO_Stream_NewWithLocalFile(localFilePath.c_str(), static_cast<int>(mode))), mode) {}

Stream::Stream(NativeRef nativeStream, ReadWriteMode mode)
    : _NativeHandle(std::move(nativeStream)), _ReadWriteMode(mode) {
    if (!_NativeHandle)
        throw engine::OutOfMemoryError("Stream.New");
}

Ref<Stream> Stream::OpenAppAssetFile(const std::string& assetFilePathName) {
    // Tested before a Stream is made, because the constructor would throw on a null handle, while
    // a missing asset is an ordinary result here.
    NativeRef file = NativeRef::Adopt(AIO_Stream_NewWithAppAssetFile(assetFilePathName.c_str()));
    return file ? MakeRef<Stream>(std::move(file), ReadWriteMode::Read) : nullptr;
}

void Stream::Grab() {
    ++_RefCount;
}

// The count starts at 0, so one Grab and one UnGrab close the stream. With two holders the first
// UnGrab goes from 2 to 1 and leaves it open.
void Stream::UnGrab() {
    if (--_RefCount <= 0)
        _NativeHandle.Reset();
}

// Does nothing while the count is above 0; the last UnGrab then releases the handle.
void Stream::Close() {
    if (_RefCount <= 0)
        _NativeHandle.Reset();
}

void Stream::Open() const {
    if (!_NativeHandle)
        throw engine::InvalidDataError("ABinaryReader failed to open stream!");
}

// Only the handle changes: the holder count and the mode carry over to the new stream.
void Stream::AttachNative(TessilHandle nativeMemoryHandle) {
    _NativeHandle = NativeRef::Share(nativeMemoryHandle);
}

// A closed stream gives false here and in isWriteBad instead of throwing, so false does not prove
// that the stream is open.
bool Stream::isReadBad() const {
    return _NativeHandle && AIO_Stream_IsReadBad(_NativeHandle.get());
}

bool Stream::isWriteBad() const {
    return _NativeHandle && AIO_Stream_IsWriteBad(_NativeHandle.get());
}

std::int64_t Stream::Length() const {
    return AIO_Stream_GetSize(OpenHandle(_NativeHandle, "Length"));
}

void Stream::SetLength(std::int64_t length) {
    AIO_Stream_SetSize(OpenHandle(_NativeHandle, "SetLength"), NativeOffset(length));
}

// Depends on the mode: setReadWriteMode changes which position is reported without moving either
// of them.
std::int64_t Stream::Position() const {
    return (isReadMode() ? AIO_Stream_Tellg : AIO_Stream_Tellp)(OpenHandle(_NativeHandle, "Position"));
}

void Stream::SetPosition(std::int64_t position) {
    Seek(position, SeekOrigin::Begin);
}

std::int64_t Stream::Seek(std::int64_t offset, SeekOrigin origin) {
    const auto seek = isReadMode() ? AIO_Stream_Seekg : AIO_Stream_Seekp;
    seek(OpenHandle(_NativeHandle, "Position"), NativeOffset(offset), static_cast<std::int32_t>(origin));
    // Asked of the native stream again and not computed from `offset`, so the result is absolute
    // for each origin.
    return Position();
}

void Stream::Reset(bool resetRead, bool resetWrite) {
    if (!_NativeHandle)
        throw engine::NullReferenceError("Reset _NativeHandle is null.");
    AIO_Stream_Reset(_NativeHandle.get(), resetRead, resetWrite);
}

int Stream::Read(std::span<std::uint8_t> buffer) {
    return AIO_Stream_ReadBytes(OpenHandle(_NativeHandle, "Read"), buffer.data(), NativeSize(buffer.size()));
}

std::uint8_t Stream::ReadByte() {
    return AIO_Stream_ReadByte(OpenHandle(_NativeHandle, "Read"));
}

void Stream::Write(ByteView bytes) {
    AIO_Stream_WriteBytes(OpenHandle(_NativeHandle, "Write"), bytes.data(), NativeSize(bytes.size()));
}

void Stream::WriteByte(std::uint8_t value) {
    AIO_Stream_WriteByte(OpenHandle(_NativeHandle, "Write"), value);
}

std::optional<std::string> Stream::AsText() const {
    const TessilHandle handle = OpenHandle(_NativeHandle, "AsText");
    // Zero and negative counts both mean no text, which also keeps a negative number out of the
    // string's size.
    const int length = AIO_Stream_GetTextCharCount(handle);
    if (length <= 0)
        return std::nullopt;
    std::string text(length, '\0');
    // A copy of a different length is discarded whole, so the caller never gets partial text.
    if (AIO_Stream_CopyTextChars(handle, text.data(), length) != length)
        return std::nullopt;
    return text;
}

void Stream::SaveToFile(const std::string& localFilePathName) const {
    if (localFilePathName.empty())
        throw engine::NullReferenceError("AMemoryStream.SaveToFile need valid file path name.");
    if (!AIO_Stream_WriteBytesToFile(OpenHandle(_NativeHandle, "SaveToFile"), localFilePathName.c_str()))
        throw engine::IOError("Failed to save file:" + localFilePathName);
}

} // namespace AIO
