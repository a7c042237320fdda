#include "net/schema/BinaryInput.h"

#include "net/schema/Message.h"

namespace wire {
namespace {

constexpr int kMaxVarintBytes = 10;

enum WireType : std::uint32_t {
    kVarint = 0,
    kFixed64 = 1,
    kDelimited = 2,
    kStartGroup = 3,
    kGroupEnd = 4,
    kFixed32 = 5
};

void Require(bool condition, const char* problem) {
    if (!condition)
        throw InvalidMessageError(problem);
}

/// Reads a varint of up to ten bytes that ends before `limit`, or returns false.
bool ReadVarint64(const std::uint8_t*& position, const std::uint8_t* limit, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 7 * kMaxVarintBytes && position != limit; shift += 7) {
        const std::uint8_t byte = *position++;
        value |= std::uint64_t{byte & 0x7Fu} << shift;
        if (byte < 0x80)
            return true;
    }
    return false;
}

} // namespace

void BinaryInput::CheckSize(std::size_t size) {
    Require(size <= kMaxSize, "The message is larger than 64 MiB.");
}

BinaryInput::BinaryInput(std::span<const std::uint8_t> bytes) {
    CheckSize(bytes.size());
    m_position = bytes.data();
    m_limit = bytes.data() + bytes.size();
}

void BinaryInput::FailEndGroup() {
    throw InvalidMessageError("The message has an end-group tag without a group.");
}

void BinaryInput::FailFixed32() {
    throw InvalidMessageError("The message ends inside a 32-bit value.");
}

void BinaryInput::FailDepth() {
    throw InvalidMessageError("The message is nested too deeply.");
}

std::uint32_t BinaryInput::ReadLongVarint() {
    // A negative number has ten bytes, of which the low 32 bits are kept.
    std::uint64_t value = 0;
    Require(ReadVarint64(m_position, m_limit, value), "The message has a truncated or malformed varint.");
    return static_cast<std::uint32_t>(value);
}

std::size_t BinaryInput::ReadLongLength() {
    std::uint64_t length = 0;
    Require(ReadVarint64(m_position, m_limit, length) && length <= static_cast<std::uint64_t>(m_limit - m_position),
            "The message has a field that is longer than what is left of it.");
    return static_cast<std::size_t>(length);
}

void BinaryInput::ReadDelimited(const std::function<void()>& readContent) {
    ReadDelimited<std::function<void()>>(readContent);
}

void BinaryInput::SkipField(const FieldHeader& header) {
    Require(Skip(header.tag), "The message has a malformed unknown field.");
}

bool BinaryInput::SkipBytes(std::size_t count) {
    if (count > static_cast<std::size_t>(m_limit - m_position))
        return false;
    m_position += count;
    return true;
}

bool BinaryInput::Skip(std::uint32_t tag) {
    // Field number 0 is never valid.
    if (tag >> 3 == 0)
        return false;
    std::uint64_t value = 0;
    switch (tag & 7) {
    case kVarint: return ReadVarint64(m_position, m_limit, value);
    case kFixed64: return SkipBytes(8);
    case kDelimited: {
        // The length of an unknown field is read as 32 bits, of which the value must fit in an int.
        if (!ReadVarint64(m_position, m_limit, value))
            return false;
        const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return length >= 0 && SkipBytes(static_cast<std::size_t>(length));
    }
    case kStartGroup: {
        if (--m_depthLeft < 0)
            return false;
        for (;;) {
            if (!ReadVarint64(m_position, m_limit, value))
                return false;
            const auto inner = static_cast<std::uint32_t>(value);
            if ((inner & 7) == kGroupEnd) {
                ++m_depthLeft;
                return inner == ((tag & ~7u) | kGroupEnd);
            }
            if (!Skip(inner))
                return false;
        }
    }
    case kFixed32: return SkipBytes(4);
    default: return false;
    }
}

} // namespace wire
