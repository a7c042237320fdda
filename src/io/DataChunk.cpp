/*
 * Holds bytes through a native reference and a cached length, which Adopt sets together. A null
 * m_native means an empty chunk, and the methods test for it before they call the native library.
 * Reading goes through one shared stream, made on first use, or through independent streams from
 * OpenReadStream.
 */
#include "io/DataChunk.h"

#include "io/NativeMemory.h"

namespace AIO {

using ABase::NativeRef;

namespace {

Ref<Stream> ReadStreamOf(TessilHandle chunk) {
    // With true the call returns a reference for Adopt to own; nativeMemoryStreamHandle passes
    // false and only lends the handle.
    return MakeRef<Stream>(NativeRef::Adopt(AIO_DataChunk_GetMemoryStream(chunk, true)), ReadWriteMode::Read);
}

} // namespace

DataChunk::DataChunk(ByteView data) {
    if (!data.empty())
        Adopt(AIO_DataChunk_New(data.data(), detail::NativeSize(data.size())));
}

DataChunk::DataChunk(std::shared_ptr<Bytes> data, bool shareMem) {
    if (!data || data->empty())
        return;
    const std::int32_t size = detail::NativeSize(data->size());
    // When sharing, the native side also receives an owner made from the shared pointer, which
    // keeps the buffer alive after this chunk is gone.
    Adopt(shareMem ? AIO_DataChunk_NewWithSharedData(data->data(), size, detail::NativeOwnerOf(data))
                   : AIO_DataChunk_New(data->data(), size));
}

DataChunk::DataChunk(const std::string& localFilePathName)
    : DataChunk(AIO_DataChunk_NewWithLocalFile(localFilePathName.c_str())) {}

DataChunk::DataChunk(TessilHandle memorystreamHandle) {
    if (!memorystreamHandle)
        throw engine::NullReferenceError("memorystreamHandle can not be null.");
    Adopt(AIO_DataChunk_NewWithStream(memorystreamHandle));
}

// _MemoryStream is not touched here, so code that replaces existing bytes disposes of it first, as
// Clear does.
void DataChunk::Adopt(NativeData nativeData) {
    m_native = NativeRef::Adopt(nativeData.handle);
    m_length = nativeData.length;
}

void DataChunk::AdoptEncodedMessage() {
    // A bad stream skips the native call, so the one check below covers both a failed encoding and
    // a failed chunk.
    if (!_MemoryStream->isWriteBad())
        Adopt(AIO_DataChunk_NewWithStream(_MemoryStream->natvieHandle()));
    if (!m_native)
        throw engine::OutOfMemoryError("Failed to make a DataChunk from a message.");
}

TessilHandle DataChunk::nativeMemoryStreamHandle() const {
    return m_native ? AIO_DataChunk_GetMemoryStream(m_native.get(), false) : nullptr;
}

bool DataChunk::isFileStream() const {
    return m_native && AIO_DataChunk_IsFileStream(m_native.get());
}

bool DataChunk::GetCompressed() const {
    return m_native && AIO_DataChunk_IsCompressed(m_native.get());
}

Ref<Stream> DataChunk::GetSharedReadMemoryStream(bool resetPointer) {
    if (!m_native)
        return nullptr;
    if (!_MemoryStream)
        _MemoryStream = ReadStreamOf(m_native.get());
    else if (!_MemoryStream->natvieHandle())
        _MemoryStream->AttachNative(nativeMemoryStreamHandle());
    // A chunk encoded from a message still has the stream that the message was written to, so the
    // mode must be switched before reading.
    _MemoryStream->setReadWriteMode(ReadWriteMode::Read);
    if (resetPointer)
        _MemoryStream->Reset(true, false);
    return _MemoryStream;
}

Ref<Stream> DataChunk::OpenReadStream() const {
    if (!m_native)
        return nullptr;
    // A chunk has a single native stream of its own, so a second chunk over the same bytes
    // supplies a separate position. The returned stream owns its reference, and the temporary
    // chunk can go.
    const DataChunk sameBytes(nativeMemoryStreamHandle());
    return ReadStreamOf(sameBytes.nativeHandle());
}

Bytes DataChunk::ToBytes() const {
    Bytes bytes(m_length);
    // Testing the length first avoids using the null stream of an empty chunk. The separate stream
    // leaves the shared position alone, and a short read throws.
    if (m_length > 0 && OpenReadStream()->Read(bytes) != m_length)
        throw engine::IOError("Failed to read the bytes of a DataChunk.");
    return bytes;
}

bool DataChunk::DecompressAndReopenFromCacheFile(const std::string& localFilePathName,
                                                 const std::string& localFileCrcPathName,
                                                 int threshHoldReadFromFileStream) {
    _MemoryStream.Dispose();
    if (!m_native)
        return false;
    const NativeData reopened = AIO_DataChunk_DecompressAndReopenFromCacheFile(
        m_native.get(), localFilePathName.c_str(), localFileCrcPathName.c_str(), threshHoldReadFromFileStream);
    // On failure the chunk keeps its former bytes and length; only the shared stream is gone, and
    // the next request makes a new one.
    if (!reopened.handle)
        return false;
    Adopt(reopened);
    return true;
}

void DataChunk::SaveToFile(const std::string& localFilePathName) const {
    if (!m_native) {
        throw engine::NullReferenceError("ADataChunk.SaveToFile need valid stream object. localFilePathName:" +
                                         localFilePathName);
    }
    if (!AIO_DataChunk_WriteBytesToFile(m_native.get(), localFilePathName.c_str()))
        Log::Error("ADataChunk.SaveToFile failed. localFilePathName:{}", localFilePathName);
}

// The unserialized object is kept; only the bytes and their stream are dropped.
void DataChunk::Clear() {
    _MemoryStream.Dispose();
    Adopt({});
}

void DataChunk::OnDestroy() {
    ObjectReference::OnDestroy();
    Clear();
}

} // namespace AIO
