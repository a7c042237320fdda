#pragma once

#include "tessil/io/DataChunk.h"
#include "tessil/io/Plain.h"
#include "tessil/io/Serializable.h"

namespace tessil {

/// Reads what a BinaryWriter wrote, at a stream's read position and never ahead of it. Outside a
/// frame numbers are little-endian. A read beyond the innermost frame sets the stream's read-bad
/// flag, and from then on everything reads as zero or empty.
class BinaryReader {
public:
    explicit BinaryReader(Ptr<Stream> stream) : m_stream(std::move(stream)) {}

    /// Enters the frame that comes next and returns its head, or a blank head if there is none.
    /// A damaged frame is a failed read. Must be paired with EndFrame either way.
    FrameHead BeginFrame();
    /// Leaves the frame, skipping whatever of it is unread.
    void EndFrame();
    /// The complete file packed in the compressed frame just entered; null on failure.
    Ptr<Stream> ReadDecompressed();

    template <Plain T>
    T Read() {
        T value;
        ReadElements(&value, sizeof(T) / kFieldSize<T>, kFieldSize<T>);
        return value;
    }
    bool ReadBool() { return Read<uint8_t>() != 0; }
    std::string ReadString();
    std::string ReadObsoleteString();
    /// The same into `text`, whose memory is reused, as is the reader's own for the stored bytes.
    void ReadString(std::string& text);
    void ReadObsoleteString(std::string& text);

    template <Plain T>
    std::vector<T> ReadArray() {
        std::vector<T> items(ReadCount(sizeof(T)));
        ReadElements(items.data(), items.size() * sizeof(T) / kFieldSize<T>, kFieldSize<T>);
        return items;
    }
    /// A 32-bit count that is safe to allocate for: it fails unless that many items of at least
    /// `minItemSize` bytes can follow.
    size_t ReadCount(size_t minItemSize);
    /// `count` numbers of `elementSize` bytes each; zeros on failure.
    bool ReadElements(void* elements, size_t count, size_t elementSize);

    /// Passes over `count` bytes and returns where they begin in the stream's storage; nothing, and a failed read, if
    /// fewer are left.
    std::optional<size_t> Skip(size_t count);

    /// Null for an empty chunk and on failure.
    Ptr<DataChunk> ReadChunk();
    /// Reads one frame into the object; fails for another tag or a newer version.
    bool ReadObject(Serializable& object);

    size_t bytesLeft() const;
    bool ok() const { return !m_stream->isReadBad(); }
    void Fail() { m_stream->FailRead(); }

private:
    struct OpenFrame {
        FrameHead head;
        size_t end;
    };

    bool ReadCompressed(Serializable& object);

    Ptr<Stream> m_stream;
    std::vector<OpenFrame> m_frames;
    /// What the last string was stored as.
    std::vector<char> m_stringBytes;
    std::u16string m_stringUnits;
    /// How many compressed frames lie around the stream.
    int m_compressionDepth = 0;
};

} // namespace tessil
