#pragma once

#include "net/schema/CodedInput.h"

#include <google/protobuf/io/coded_stream.h>

#include <span>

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
    void RequireCleanEnd();

    // The reads of every field are inline: a record of small fields is mostly these calls.
    bool AtEnd() override { return m_stream.ExpectAtEnd(); }
    FieldHeader ReadFieldHeader() override {
        const std::uint32_t tag = ReadVarint();
        m_metEndGroup = (tag & 7) == kEndGroup;
        return {.tag = tag, .name = {}};
    }
    std::uint32_t ReadVarint() override {
        std::uint32_t value = 0;
        if (!m_stream.ReadVarint32(&value))
            FailVarint();
        return value;
    }
    std::uint32_t ReadFixed32() override;
    std::string ReadBytes() override;
    void ReadDelimited(const std::function<void()>& readContent) override;
    void SkipField(const FieldHeader& header) override;

    /// ReadDelimited without the function object.
    template <class Read>
    void ReadDelimited(const Read& readContent) {
        const int outerLimit = EnterDelimited();
        readContent();
        LeaveDelimited(outerLimit);
    }

private:
    static constexpr std::uint32_t kEndGroup = 4;

    [[noreturn]] static void FailVarint();
    int ReadLength();
    /// Narrows the input to the value whose length comes next and returns the limit to restore.
    int EnterDelimited();
    void LeaveDelimited(int outerLimit);

    std::span<const std::uint8_t> m_bytes;
    google::protobuf::io::CodedInputStream m_stream;
    bool m_metEndGroup = false;
};

} // namespace wire
