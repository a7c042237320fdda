#pragma once

#include "net/schema/CodedInput.h"

#include <cstring>
#include <span>
#include <string_view>

namespace wire {

/// Reads the Protocol Buffers binary encoding from bytes that outlive it.
class BinaryInput final : public CodedInput {
public:
    static constexpr std::size_t kMaxSize = std::size_t{64} << 20;
    static constexpr int kMaxDepth = 64;

    /// Throws InvalidMessageError for an input of more than kMaxSize bytes.
    static void CheckSize(std::size_t size);

    explicit BinaryInput(std::span<const std::uint8_t> bytes);

    /// Throws unless the last merge ended at the end of the input rather than at an end-group tag.
    void RequireCleanEnd() const {
        if (m_metEndGroup)
            FailEndGroup();
    }

    // The reads of every field are inline and go straight to the bytes: a record of small fields is mostly these
    // calls.
    bool AtEnd() override { return m_position == m_limit; }
    FieldHeader ReadFieldHeader() override {
        const std::uint32_t tag = ReadVarint();
        m_metEndGroup = (tag & 7) == kEndGroup;
        return {.tag = tag, .name = {}};
    }
    std::uint32_t ReadVarint() override {
        // Most numbers of a record, tags and keys among them, take one or two bytes.
        if (m_limit - m_position >= 2) {
            if (m_position[0] < 0x80)
                return *m_position++;
            if (m_position[1] < 0x80) {
                const std::uint32_t value = (m_position[0] & 0x7Fu) | std::uint32_t{m_position[1]} << 7;
                m_position += 2;
                return value;
            }
        }
        return ReadLongVarint();
    }
    std::uint32_t ReadFixed32() override {
        if (m_limit - m_position < 4)
            FailFixed32();
        std::uint32_t value = 0;
        std::memcpy(&value, m_position, sizeof value);
        m_position += sizeof value;
        return value;
    }
    std::string ReadBytes() override { return std::string(ReadText()); }
    /// ReadBytes without a string of its own: the text lies in the input.
    std::string_view ReadText() {
        const std::size_t length = ReadLength();
        const auto* start = reinterpret_cast<const char*>(m_position);
        m_position += length;
        return {start, length};
    }
    void ReadDelimited(const std::function<void()>& readContent) override;
    void SkipField(const FieldHeader& header) override;

    /// ReadDelimited without the function object.
    template <class Read>
    void ReadDelimited(const Read& readContent) {
        const std::uint8_t* outerLimit = EnterDelimited();
        readContent();
        LeaveDelimited(outerLimit);
    }

private:
    static constexpr std::uint32_t kEndGroup = 4;

    [[noreturn]] static void FailEndGroup();
    [[noreturn]] static void FailFixed32();
    std::uint32_t ReadLongVarint();
    /// A length that fits in what is left of the current message.
    std::size_t ReadLength() {
        if (m_position != m_limit && *m_position < 0x80 && *m_position <= m_limit - m_position - 1)
            return *m_position++;
        return ReadLongLength();
    }
    std::size_t ReadLongLength();
    /// Narrows the input to the value whose length comes next and returns the limit to restore.
    const std::uint8_t* EnterDelimited() {
        const std::size_t length = ReadLength();
        if (--m_depthLeft < 0)
            FailDepth();
        const std::uint8_t* outerLimit = m_limit;
        m_limit = m_position + length;
        return outerLimit;
    }
    void LeaveDelimited(const std::uint8_t* outerLimit) {
        RequireCleanEnd();
        ++m_depthLeft;
        m_limit = outerLimit;
    }
    [[noreturn]] static void FailDepth();
    /// False when the field is malformed.
    bool Skip(std::uint32_t tag);
    bool SkipBytes(std::size_t count);

    const std::uint8_t* m_position;
    /// The end of the current message or packed run.
    const std::uint8_t* m_limit;
    int m_depthLeft = kMaxDepth;
    bool m_metEndGroup = false;
};

} // namespace wire
