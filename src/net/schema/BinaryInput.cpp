#include "net/schema/BinaryInput.h"

#include "net/schema/Message.h"

#include <google/protobuf/wire_format_lite.h>

namespace wire {
namespace {

using google::protobuf::internal::WireFormatLite;

void Require(bool condition, const char* problem) {
    if (!condition)
        throw InvalidMessageError(problem);
}

int CheckedSize(std::span<const std::uint8_t> bytes) {
    BinaryInput::CheckSize(bytes.size());
    return static_cast<int>(bytes.size());
}

} // namespace

void BinaryInput::CheckSize(std::size_t size) {
    Require(size <= kMaxSize, "The message is larger than 64 MiB.");
}

BinaryInput::BinaryInput(std::span<const std::uint8_t> bytes)
    : m_bytes(bytes), m_stream(bytes.data(), CheckedSize(bytes)) {
    m_stream.SetRecursionLimit(kMaxDepth);
    // With a limit at the end, the end of the input reads as a limit too, which AtEnd finds without a call.
    m_stream.PushLimit(static_cast<int>(bytes.size()));
}

void BinaryInput::RequireCleanEnd() {
    Require(!m_metEndGroup, "The message has an end-group tag without a group.");
}

void BinaryInput::FailVarint() {
    throw InvalidMessageError("The message has a truncated or malformed varint.");
}

std::uint32_t BinaryInput::ReadFixed32() {
    std::uint32_t value = 0;
    Require(m_stream.ReadLittleEndian32(&value), "The message ends inside a 32-bit value.");
    return value;
}

int BinaryInput::ReadLength() {
    int length = 0;
    Require(m_stream.ReadVarintSizeAsInt(&length) && length <= m_stream.BytesUntilLimit(),
            "The message has a field that is longer than what is left of it.");
    return length;
}

std::string BinaryInput::ReadBytes() {
    const int length = ReadLength();
    const auto* start = reinterpret_cast<const char*>(m_bytes.data()) + m_stream.CurrentPosition();
    m_stream.Skip(length);
    return {start, static_cast<std::size_t>(length)};
}

void BinaryInput::ReadDelimited(const std::function<void()>& readContent) {
    ReadDelimited<std::function<void()>>(readContent);
}

int BinaryInput::EnterDelimited() {
    const int outerLimit = m_stream.PushLimit(ReadLength());
    Require(m_stream.IncrementRecursionDepth(), "The message is nested too deeply.");
    return outerLimit;
}

void BinaryInput::LeaveDelimited(int outerLimit) {
    RequireCleanEnd();
    m_stream.DecrementRecursionDepth();
    m_stream.PopLimit(outerLimit);
}

void BinaryInput::SkipField(const FieldHeader& header) {
    Require(WireFormatLite::SkipField(&m_stream, header.tag), "The message has a malformed unknown field.");
}

} // namespace wire
