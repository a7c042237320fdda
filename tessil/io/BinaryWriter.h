#pragma once

#include "tessil/io/DataChunk.h"
#include "tessil/io/Plain.h"
#include "tessil/io/Serializable.h"

#include <ranges>
#include <type_traits>

namespace tessil {

/// Writes numbers, strings, arrays and frames at a stream's write position. A failure shows only as
/// the stream's write-bad flag; so does a frame that is still open when the writer goes.
class BinaryWriter {
public:
    explicit BinaryWriter(Ptr<Stream> stream, std::endian byteOrder = std::endian::little, uint16_t platform = 0);
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;
    ~BinaryWriter();

    /// Frames nest. A compressed one is gathered in memory and reaches the stream when it ends.
    void BeginFrame(const FileTag& tag, uint32_t version, Compression compression = Compression::None);
    void EndFrame();

    /// A number, or a structure of equally wide numbers such as a vector or a matrix.
    template <Plain T>
    void Write(const T& value) {
        WriteElements(&value, sizeof(T) / kFieldSize<T>, kFieldSize<T>);
    }
    void WriteBool(bool value) { Write<uint8_t>(value ? 1 : 0); }
    void WriteString(std::string_view utf8);
    void WriteObsoleteString(std::string_view utf8);

    /// A 32-bit count, then the items.
    template <std::ranges::contiguous_range Range, Plain T = std::ranges::range_value_t<Range>>
    void WriteArray(const Range& items) {
        WriteCount(std::ranges::size(items));
        WriteElements(std::ranges::data(items), std::ranges::size(items) * sizeof(T) / kFieldSize<T>, kFieldSize<T>);
    }
    void WriteCount(size_t count) { Write(static_cast<uint32_t>(count)); }
    /// `count` numbers of `elementSize` bytes each, without a count.
    void WriteElements(const void* elements, size_t count, size_t elementSize);

    /// A 32-bit length, then the bytes. Null is written like an empty chunk.
    void WriteChunk(const DataChunk* chunk);
    /// The object's body in a frame of its own.
    void WriteObject(const Serializable& object, Compression compression = Compression::None);

    void Fail() { m_stream->FailWrite(); }

private:
    struct OpenFrame {
        FrameHead head;
        size_t headOffset;
        bool isOutermost;
        /// Where the compressed frame goes when this one ends; null if this one is stored as it is.
        Ptr<Stream> packedTarget;
    };

    void Complete(FrameHead head, size_t headOffset, bool isOutermost);
    void WritePacked(FrameHead head, const Storage& plain);

    Ptr<Stream> m_stream;
    std::endian m_byteOrder;
    uint16_t m_platform;
    std::vector<OpenFrame> m_frames;
};

} // namespace tessil
