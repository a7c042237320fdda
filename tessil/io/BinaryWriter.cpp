/*
 * Encodes values and nested frames into a stream. BeginFrame writes a provisional head, and
 * EndFrame returns to it once the body's length is known. For a compressed frame, output is
 * diverted to a temporary stream, where a complete uncompressed frame gathers; EndFrame then packs
 * it as the body of a second frame in the original stream. The frame stack keeps the displaced
 * streams, so begins and ends must be paired. Errors show in the stream's write flag.
 */
#include "tessil/io/BinaryWriter.h"

#include "tessil/io/Lzma.h"
#include "tessil/io/Text.h"

#include <algorithm>
#include <utility>

namespace tessil {

BinaryWriter::BinaryWriter(Ptr<Stream> stream, std::endian byteOrder, uint16_t platform)
    : m_stream(std::move(stream)), m_byteOrder(byteOrder), m_platform(platform) {}

BinaryWriter::~BinaryWriter() {
    // A frame still open has an unfinished head. For a compressed one the displaced stream is
    // marked, because the temporary one is about to vanish.
    for (const OpenFrame& frame : m_frames)
        (frame.packedTarget ? frame.packedTarget : m_stream)->FailWrite();
}

void BinaryWriter::BeginFrame(const FileTag& tag, uint32_t version, Compression compression) {
    const bool packed = compression != Compression::None;
    const FrameHead head{.byteOrder = m_byteOrder, .platform = m_platform, .tag = tag, .version = version};
    Ptr<Stream> packedTarget;
    if (packed)
        packedTarget = std::exchange(m_stream, New<Stream>());
    // The position is taken after the swap, so it refers to the stream that receives the head. A
    // frame to be packed counts as outermost because it is read back as a file of its own,
    // checksum included.
    m_frames.push_back({head, m_stream->writePosition(), packed || m_frames.empty(), std::move(packedTarget)});
    m_stream->Write(head.Encode());
}

void BinaryWriter::EndFrame() {
    if (m_frames.empty()) {
        Fail();
        return;
    }
    const OpenFrame frame = std::move(m_frames.back());
    // Popped before the head is completed, so that WritePacked sees whether another frame encloses
    // this one.
    m_frames.pop_back();
    Complete(frame.head, frame.headOffset, frame.isOutermost);
    if (!frame.packedTarget)
        return;

    const Ptr<Stream> plain = std::exchange(m_stream, frame.packedTarget);
    // The temporary stream's failure would be lost with it, so it is passed on to the real one.
    if (plain->isWriteBad())
        Fail();
    WritePacked(frame.head, *plain->storage());
}

/// Goes back to the head to fill in what was not known when the frame began.
void BinaryWriter::Complete(FrameHead head, size_t headOffset, bool isOutermost) {
    if (m_stream->isWriteBad())
        return;
    Storage& storage = *m_stream->storage();
    const size_t bodyOffset = headOffset + FrameHead::kSize;
    head.storedLength = static_cast<uint32_t>(m_stream->writePosition() - bodyOffset);
    if (head.compression == Compression::None)
        head.unpackedLength = head.storedLength;
    // Both lengths must be set by now, since the checksum takes the body's length from the head.
    // Inner frames store 0.
    const std::optional<uint32_t> crc = isOutermost ? head.ComputeCrc(storage, bodyOffset) : 0;
    head.crc = crc.value_or(0);
    if (!crc || !storage.WriteAt(headOffset, head.Encode()))
        Fail();
}

void BinaryWriter::WritePacked(FrameHead head, const Storage& plain) {
    const auto packed = Compress(plain, 0, plain.size());
    if (!packed) {
        Fail();
        return;
    }
    head.compression = Compression::Lzma;
    // Counts the packed file with its own head: a body of 100 bytes gives kSize + 100.
    head.unpackedLength = static_cast<uint32_t>(plain.size());
    const size_t headOffset = m_stream->writePosition();
    m_stream->Write(head.Encode());
    m_stream->Write(*packed);
    Complete(head, headOffset, m_frames.empty());
}

void BinaryWriter::WriteString(std::string_view utf8) {
    WriteArray(utf8);
}

void BinaryWriter::WriteObsoleteString(std::string_view utf8) {
    WriteArray(ToUtf16(utf8));
}

void BinaryWriter::WriteElements(const void* elements, size_t count, size_t elementSize) {
    const ByteView bytes(static_cast<const uint8_t*>(elements), count * elementSize);
    if (m_byteOrder == std::endian::native || elementSize == 1) {
        m_stream->Write(bytes);
        return;
    }
    // The caller's elements are const, so the swap works on a copy.
    Bytes swapped(bytes.begin(), bytes.end());
    SwapByteOrder(swapped, elementSize);
    m_stream->Write(swapped);
}

void BinaryWriter::WriteChunk(const DataChunk* chunk) {
    // A null chunk is stored like an empty one, and reads back as null.
    WriteCount(chunk ? chunk->size() : 0);
    const auto copy = [this](ByteView block) {
        m_stream->Write(block);
        return true;
    };
    if (chunk && !chunk->storage().Visit(0, chunk->size(), copy))
        Fail();
}

void BinaryWriter::WriteObject(const Serializable& object, Compression compression) {
    BeginFrame(object.tag(), object.latestVersion(), compression);
    // If this throws, the frame stays open and the destructor marks the stream.
    object.WriteBody(*this);
    EndFrame();
}

} // namespace tessil
