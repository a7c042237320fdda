#pragma once

#include <cstdint>
#include <span>
#include <string_view>

/// The mechanism behind the message classes that are generated from the .proto files of this folder.
namespace wire {

enum class FieldType { Int32, UInt32, Float, String, Bytes, Message };
enum class Label { Required, Optional, Repeated };

struct MessageType;

struct FieldInfo {
    std::string_view name;
    std::uint32_t tag; ///< Field number * 8 + wire type; the unpacked form for a repeated field.
    FieldType type;
    Label label;
    bool credential;           ///< The text form hides its value.
    const MessageType* nested; ///< Set for FieldType::Message.
};

/// The constant tables of one message class.
struct MessageType {
    std::string_view fullName;
    std::span<const FieldInfo> fields;            ///< By ascending field number.
    std::span<const std::string_view> fieldNames; ///< Sorted, for inputs that name their fields.
    std::span<const std::uint32_t> fieldTags;     ///< The tags of fieldNames.
};

} // namespace wire
