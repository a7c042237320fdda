/*
 * Decodes numbers, strings, arrays and nested frames from a stream, checking stored lengths before
 * relying on them. A stack of open frames supplies the byte order and the end that bounds reads.
 * Failure is kept as a flag on the stream, which makes bytesLeft zero and so turns later reads
 * into zeros. ReadObject joins the parts: it enters a frame, checks tag and version, and either
 * lets the object read its body or unpacks the frame and runs a second reader over the result.
 */
#include "tessil/io/BinaryReader.h"

#include "tessil/io/Lzma.h"
#include "tessil/io/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace tessil {
namespace {

// Objects are read recursively, so a hostile file must not choose the depth.
constexpr size_t kMaxFrameDepth = 64;
// Unpacked data gets a new reader with an empty frame stack, so the limit above starts afresh
// there and cannot bound this nesting. Depths 0 to 3 may unpack, which allows four layers.
constexpr int kMaxCompressionDepth = 4;

std::string TagText(const FileTag& tag) {
    std::string text(tag.begin(), tag.end());
    std::ranges::replace_if(
        text, [](char c) { return c < ' ' || c > '~'; }, '?');
    return text;
}

} // namespace

FrameHead BinaryReader::BeginFrame() {
    const Storage& storage = *m_stream->storage();
    const size_t bodyOffset = m_stream->readPosition() + FrameHead::kSize;
    const size_t available = bytesLeft();
    std::optional<FrameHead> head;
    if (available >= FrameHead::kSize)
        head = FrameHead::ReadAt(storage, m_stream->readPosition());

    // The order matters: the head must exist before it is used, which also keeps the subtraction
    // from wrapping, and its length must fit before the checksum runs over that many bytes. Inner
    // frames are covered by the outermost checksum, and the writer stores 0 in theirs.
    const bool intact = head && m_frames.size() < kMaxFrameDepth &&
                        head->storedLength <= available - FrameHead::kSize &&
                        (!m_frames.empty() || head->ComputeCrc(storage, bodyOffset) == head->crc);
    if (intact) {
        m_stream->SeekRead(static_cast<int64_t>(bodyOffset));
    } else {
        Fail();
    }
    // A damaged frame is pushed too, so that EndFrame has something to pop. Its end of 0 leaves no
    // bytes to read in it.
    m_frames.push_back({head.value_or(FrameHead{}), intact ? bodyOffset + head->storedLength : 0});
    return m_frames.back().head;
}

void BinaryReader::EndFrame() {
    // Raw reads go straight to the stream and may have run over the frame's end.
    if (m_frames.empty() || m_stream->readPosition() > m_frames.back().end) {
        Fail();
    } else {
        m_stream->SeekRead(static_cast<int64_t>(m_frames.back().end));
    }
    if (!m_frames.empty())
        m_frames.pop_back();
}

Ptr<Stream> BinaryReader::ReadDecompressed() {
    std::optional<Bytes> file;
    // ok() must be tested first: a damaged frame has end 0, and the subtraction below would wrap.
    // For an intact one with end 500 and 100 stored bytes, the body starts at 400.
    if (ok() && !m_frames.empty() && m_frames.back().head.compression == Compression::Lzma) {
        const auto& [head, end] = m_frames.back();
        file = Decompress(*m_stream->storage(), end - head.storedLength, head.storedLength, head.unpackedLength);
    }
    if (file)
        return New<Stream>(std::move(*file));
    Fail();
    return nullptr;
}

std::string BinaryReader::ReadString() {
    std::string text;
    ReadString(text);
    return text;
}

std::string BinaryReader::ReadObsoleteString() {
    std::string text;
    ReadObsoleteString(text);
    return text;
}

void BinaryReader::ReadString(std::string& text) {
    m_stringBytes.resize(ReadCount(sizeof(char)));
    ReadElements(m_stringBytes.data(), m_stringBytes.size(), sizeof(char));
    text.clear();
    AppendValidUtf8({m_stringBytes.data(), m_stringBytes.size()}, text);
}

// The count is in 16-bit units. They go through ReadElements at that size so that their byte order
// is right before the conversion.
void BinaryReader::ReadObsoleteString(std::string& text) {
    m_stringUnits.resize(ReadCount(sizeof(char16_t)));
    ReadElements(m_stringUnits.data(), m_stringUnits.size(), sizeof(char16_t));
    text.clear();
    AppendUtf8(m_stringUnits, text);
}

size_t BinaryReader::ReadCount(size_t minItemSize) {
    const auto count = Read<uint32_t>();
    // Multiplied in 64 bits, since a count of 0x80000000 two-byte items would wrap to 0 in 32 bits
    // and pass.
    if (uint64_t{count} * minItemSize <= bytesLeft())
        return count;
    Fail();
    return 0;
}

bool BinaryReader::ReadElements(void* elements, size_t count, size_t elementSize) {
    const std::span bytes(static_cast<uint8_t*>(elements), count * elementSize);
    if (bytes.size() > bytesLeft() || m_stream->Read(bytes) < bytes.size()) {
        Fail();
        // Read hands in an uninitialised value, so it must be filled even on failure; bytes
        // already read are cleared as well.
        std::ranges::fill(bytes, 0);
        return false;
    }
    const std::endian byteOrder = m_frames.empty() ? std::endian::little : m_frames.back().head.byteOrder;
    if (byteOrder != std::endian::native)
        SwapByteOrder(bytes, elementSize);
    // Not simply true: reading zero elements passes the size test even after an earlier failure.
    return ok();
}

std::optional<size_t> BinaryReader::Skip(size_t count) {
    const size_t at = m_stream->readPosition();
    if (!ok() || count > bytesLeft()) {
        Fail();
        return std::nullopt;
    }
    m_stream->SeekRead(static_cast<int64_t>(at + count));
    return at;
}

Ptr<DataChunk> BinaryReader::ReadChunk() {
    Bytes bytes = ReadArray<uint8_t>();
    if (bytes.empty() || !ok())
        return nullptr;
    return New<DataChunk>(std::move(bytes));
}

bool BinaryReader::ReadObject(Serializable& object) {
    const FrameHead head = BeginFrame();
    // A damaged frame does not reach the object. Guard takes what the object throws, so EndFrame
    // still runs and the stack stays balanced.
    const bool read = ok() && Guard([&] {
                          // Older versions are let through for ReadBody to handle: with a latest
                          // version of 3, version 2 is read and 4 is refused.
                          if (head.tag != object.tag() || head.version > object.latestVersion())
                              throw std::runtime_error(fmt::format("a frame of {} version {} where {} up to version "
                                                                   "{} belongs",
                                                                   TagText(head.tag), head.version,
                                                                   TagText(object.tag()), object.latestVersion()));
                          if (head.compression != Compression::None)
                              return ReadCompressed(object);
                          object.ReadBody(*this, head.version);
                          return true;
                      });
    if (!read)
        Fail();
    EndFrame();
    return ok();
}

bool BinaryReader::ReadCompressed(Serializable& object) {
    const Ptr<Stream> file = m_compressionDepth < kMaxCompressionDepth ? ReadDecompressed() : nullptr;
    if (!file)
        return false;
    // The inner frame is the outermost one for this reader, so its checksum, tag and version are
    // checked again. Its failures mark the temporary stream, so the result must carry them out.
    BinaryReader inner(file);
    inner.m_compressionDepth = m_compressionDepth + 1;
    return inner.ReadObject(object);
}

size_t BinaryReader::bytesLeft() const {
    const size_t end = m_frames.empty() ? m_stream->size() : m_frames.back().end;
    // Raw reads may have passed the end: with end 40 and position 44 the minimum gives 0 instead
    // of wrapping.
    return ok() ? end - std::min(end, m_stream->readPosition()) : 0;
}

} // namespace tessil
