#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wire {

/// A source of fields for the parser. Every read throws InvalidMessageError on malformed input.
class CodedInput {
public:
    /// A field's tag or, from an input that is keyed by names, tag 0 and the field's name.
    struct FieldHeader {
        std::uint32_t tag = 0;
        std::string_view name;
    };

    virtual ~CodedInput() = default;

    /// True when the current message or packed run has been read to its end.
    virtual bool AtEnd() = 0;
    virtual FieldHeader ReadFieldHeader() = 0;
    virtual std::uint32_t ReadVarint() = 0;
    virtual std::uint32_t ReadFixed32() = 0;
    virtual std::string ReadBytes() = 0;
    /// Narrows the input to one length-delimited value, which `readContent` must read to its end.
    virtual void ReadDelimited(const std::function<void()>& readContent) = 0;
    virtual void SkipField(const FieldHeader& header) = 0;
};

} // namespace wire
