#include "net/schema/Record.h"

#include "net/schema/CodedInput.h"
#include "net/schema/Message.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <limits>

namespace wire {
namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedOutputStream;

int SizeOf(const RecordPtr& record) {
    return record ? record->SerializedSize() : 0;
}

std::size_t ValueSize(FieldType type, const Value& value) {
    switch (type) {
    case FieldType::Int32: return WireFormatLite::Int32Size(static_cast<std::int32_t>(std::get<std::uint32_t>(value)));
    case FieldType::UInt32: return WireFormatLite::UInt32Size(std::get<std::uint32_t>(value));
    case FieldType::Float: return WireFormatLite::kFloatSize;
    case FieldType::String:
    case FieldType::Bytes: return WireFormatLite::BytesSize(std::get<std::string>(value));
    case FieldType::Message: break;
    }
    return WireFormatLite::LengthDelimitedSize(SizeOf(std::get<RecordPtr>(value)));
}

void WriteValue(CodedOutputStream& output, FieldType type, const Value& value) {
    switch (type) {
    case FieldType::Int32:
        output.WriteVarint32SignExtended(static_cast<std::int32_t>(std::get<std::uint32_t>(value)));
        break;
    case FieldType::UInt32: output.WriteVarint32(std::get<std::uint32_t>(value)); break;
    case FieldType::Float: output.WriteLittleEndian32(std::get<std::uint32_t>(value)); break;
    case FieldType::String:
    case FieldType::Bytes: {
        const auto& bytes = std::get<std::string>(value);
        output.WriteVarint32(static_cast<std::uint32_t>(bytes.size()));
        output.WriteString(bytes);
        break;
    }
    case FieldType::Message: {
        const auto& nested = std::get<RecordPtr>(value);
        output.WriteVarint32(SizeOf(nested));
        if (nested)
            nested->WriteTo(output);
        break;
    }
    }
}

/// The tag that a name-keyed input means by `name`, or 0.
std::uint32_t TagOfName(const MessageType& type, std::string_view name) {
    const auto found = std::ranges::lower_bound(type.fieldNames, name);
    if (found == type.fieldNames.end() || *found != name)
        return 0;
    return type.fieldTags[found - type.fieldNames.begin()];
}

bool IsPackedRun(const FieldInfo& info, std::uint32_t tag) {
    return info.label == Label::Repeated &&
           WireFormatLite::GetTagWireType(info.tag) == WireFormatLite::WIRETYPE_VARINT &&
           tag == (info.tag | WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
}

} // namespace

std::shared_ptr<Record> Record::Copy(const MessageType& type, const RecordPtr& record) {
    return record ? std::make_shared<Record>(*record) : std::make_shared<Record>(type);
}

RecordPtr Record::OrEmpty(const MessageType& type, const RecordPtr& record) {
    return record ? record : std::make_shared<Record>(type);
}

void Record::Put(std::size_t field, Value value) {
    if (type.fields[field].label != Label::Repeated)
        fields[field].clear();
    fields[field].push_back(std::move(value));
}

void Record::MergeNested(std::size_t field, const RecordPtr& value) {
    const RecordPtr present = fields[field].empty() ? nullptr : std::get<RecordPtr>(fields[field].front());
    if (!present) {
        Put(field, value);
    } else if (value) {
        auto merged = std::make_shared<Record>(*present);
        merged->MergeFrom(*value);
        Put(field, std::move(merged));
    }
}

void Record::MergeFrom(const Record& other) {
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const FieldInfo& info = type.fields[field];
        for (const Value& value : other.fields[field]) {
            if (info.nested && info.label != Label::Repeated) {
                MergeNested(field, std::get<RecordPtr>(value));
            } else {
                Put(field, value);
            }
        }
    }
}

void Record::MergeFrom(CodedInput& input) {
    while (!input.AtEnd()) {
        const CodedInput::FieldHeader header = input.ReadFieldHeader();
        if (header.tag == 0 && header.name.empty())
            throw InvalidMessageError("The message has a zero tag.");
        if (WireFormatLite::GetTagWireType(header.tag) == WireFormatLite::WIRETYPE_END_GROUP)
            return;
        const std::uint32_t tag = header.tag != 0 ? header.tag : TagOfName(type, header.name);
        if (!ReadKnownField(input, tag))
            input.SkipField(header);
    }
}

bool Record::ReadKnownField(CodedInput& input, std::uint32_t tag) {
    for (std::size_t field = 0; field < fields.size(); ++field) {
        if (tag == type.fields[field].tag) {
            ReadValue(input, field);
            return true;
        }
        if (IsPackedRun(type.fields[field], tag)) {
            input.ReadDelimited([&] {
                while (!input.AtEnd())
                    ReadValue(input, field);
            });
            return true;
        }
    }
    return false;
}

void Record::ReadValue(CodedInput& input, std::size_t field) {
    const FieldInfo& info = type.fields[field];
    switch (info.type) {
    case FieldType::Int32:
    case FieldType::UInt32: Put(field, input.ReadVarint()); break;
    case FieldType::Float: Put(field, input.ReadFixed32()); break;
    case FieldType::String:
    case FieldType::Bytes: Put(field, input.ReadBytes()); break;
    case FieldType::Message: {
        // A second occurrence of a singular message continues the first.
        const bool continues = info.label != Label::Repeated && !fields[field].empty();
        auto nested = Copy(*info.nested, continues ? std::get<RecordPtr>(fields[field].front()) : nullptr);
        input.ReadDelimited([&] { nested->MergeFrom(input); });
        Put(field, std::move(nested));
        break;
    }
    }
}

bool Record::IsInitialized() const {
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const FieldInfo& info = type.fields[field];
        if (info.label == Label::Required && fields[field].empty())
            return false;
        const auto isInitialized = [&](const Value& value) {
            return OrEmpty(*info.nested, std::get<RecordPtr>(value))->IsInitialized();
        };
        if (info.nested && !std::ranges::all_of(fields[field], isInitialized))
            return false;
    }
    return true;
}

int Record::SerializedSize() const {
    if (const int known = m_memoizedSize.load(std::memory_order_relaxed); known >= 0)
        return known;
    std::size_t size = 0;
    ForEachValue([&](const FieldInfo& info, const Value& value) {
        size += CodedOutputStream::VarintSize32(info.tag) + ValueSize(info.type, value);
    });
    if (size > std::numeric_limits<int>::max())
        throw std::length_error("The message is too large to encode.");
    m_memoizedSize.store(static_cast<int>(size), std::memory_order_relaxed);
    return static_cast<int>(size);
}

void Record::WriteTo(CodedOutputStream& output) const {
    ForEachValue([&](const FieldInfo& info, const Value& value) {
        output.WriteTag(info.tag);
        WriteValue(output, info.type, value);
    });
}

} // namespace wire
