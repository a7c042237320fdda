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

    bool AtEnd() override;
    FieldHeader ReadFieldHeader() override;
    std::uint32_t ReadVarint() override;
    std::uint32_t ReadFixed32() override;
    std::string ReadBytes() override;
    void ReadDelimited(const std::function<void()>& readContent) override;
    void SkipField(const FieldHeader& header) override;

private:
    int ReadLength();

    std::span<const std::uint8_t> m_bytes;
    google::protobuf::io::CodedInputStream m_stream;
    bool m_metEndGroup = false;
};

} // namespace wire
