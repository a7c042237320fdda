#pragma once

#include "core/ObjectReferenceContainers.h"
#include "io/Stream.h"
#include "tessil/api/io.h"

#include <any>

namespace AIO {

/// The unit in which bytes are passed around: a file, a message body, a texture's pixels. The bytes live in the
/// native library. A chunk without any is empty, which is also what it becomes when its last holder lets go.
class DataChunk final : public ABase::ObjectReference {
public:
    using NativeData = TessilChunk;

    DataChunk() = default;
    /// Copies the bytes.
    explicit DataChunk(ByteView data);
    /// Takes the bytes over.
    explicit DataChunk(Bytes&& data) : DataChunk(std::make_shared<Bytes>(std::move(data)), true) {}
    /// With `shareMem` the bytes are used in place, and live for as long as anything native refers to them.
    DataChunk(std::shared_ptr<Bytes> data, bool shareMem);
    /// Empty when the file cannot be read. Replacing or removing the file later does not affect the chunk.
    explicit DataChunk(const std::string& localFilePathName);
    /// Takes over the reference that a native call returned.
    explicit DataChunk(NativeData nativeData) { Adopt(nativeData); }
    /// Shares the bytes of a native stream, which its holder may close afterwards.
    explicit DataChunk(TessilHandle memorystreamHandle);
    /// The encoding of a wire message.
    template <class Message>
    explicit DataChunk(const Message& message) requires requires(Stream& stream) {
        message.WriteTo(stream);
    } : _MemoryStream(MakeRef<Stream>(0)) {
        message.WriteTo(*_MemoryStream);
        AdoptEncodedMessage();
    }

    int length() const { return m_length; }
    TessilHandle nativeHandle() const { return m_native.get(); }
    /// Lent for as long as the chunk holds its bytes; null when it is empty.
    TessilHandle nativeMemoryStreamHandle() const;
    /// Whether the bytes are read from a file rather than from memory.
    bool isFileStream() const;
    /// Whether the bytes are a compressed framed file.
    bool GetCompressed() const;

    /// An object that is parsed already and travels in place of the bytes.
    const std::any& unserializedObject() const { return _UnserializedObject; }
    void setUnserializedObject(std::any object) { _UnserializedObject = std::move(object); }

    /// The one stream over the bytes, whose position all its users share; none when the chunk is empty.
    Ref<Stream> GetSharedReadMemoryStream(bool resetPointer = true);
    /// A stream with a position of its own, so that several threads can read one chunk; none when it is empty.
    Ref<Stream> OpenReadStream() const;
    /// A copy of the bytes.
    Bytes ToBytes() const;

    /// Writes the bytes, unpacked if they are compressed, to a cache file with its CRC side file and makes them the
    /// chunk's. From the threshold on they are read from that file instead of being held in memory.
    bool DecompressAndReopenFromCacheFile(const std::string& localFilePathName, const std::string& localFileCrcPathName,
                                          int threshHoldReadFromFileStream);
    /// Replaces the file whole. A failure is logged and leaves it as it was. Throws when the chunk is empty.
    void SaveToFile(const std::string& localFilePathName) const;

    void Clear();

protected:
    void OnDestroy() override;

private:
    void Adopt(NativeData nativeData);
    void AdoptEncodedMessage();

    ABase::NativeRef m_native;
    int m_length = 0;
    Ref<Stream> _MemoryStream;
    std::any _UnserializedObject;
};

using ADataChunkArray = ABase::ObjectReferenceArray<DataChunk>;
using ADataChunkDictionary = ABase::ObjectReferenceDictionary<DataChunk>;

} // namespace AIO
