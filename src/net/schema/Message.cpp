/*
 * Implements messages and builders of every class over one generic record, guided by the field
 * tables of MessageType. A message without a record counts as empty, so each operation here either
 * handles null or puts an empty record in its place. Builder changes go through PrepareBuilder,
 * which first makes sure that the record is the builder's own. Once MakeReadOnly has cleared
 * m_owned, the next change works on a copy, and messages already handed out stay as they were.
 */
#include "net/schema/Message.h"

#include "net/schema/BinaryInput.h"
#include "net/schema/Record.h"

#include <fmt/format.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace wire {
namespace {

// Carries its own quotes, as it goes into the text without passing through Quote.
constexpr std::string_view kCredentialMask = "\"***\"";

/// Null for a singular field that is not set.
template <class T>
const T* Find(const MessageType& type, const RecordPtr& record, int field, int index) {
    // A singular field is a list of at most one value. Index 0 of an unset one falls through to
    // null, while index 3 of a repeated field with three elements reaches the throw.
    if (record && index >= 0 && index < std::ssize(record->fields[field]))
        return &std::get<T>(record->fields[field][index]);
    if (type.fields[field].label != Label::Repeated)
        return nullptr;
    throw std::out_of_range(fmt::format("{}.{} has no element {}", type.fullName, type.fields[field].name, index));
}

/// Floats compare as numbers, so that 0 equals -0, except that NaN equals NaN: a message equals its copy.
bool AreEqualFloats(const Value& x, const Value& y) {
    const auto a = std::bit_cast<float>(std::get<std::uint32_t>(x));
    const auto b = std::bit_cast<float>(std::get<std::uint32_t>(y));
    return a == b || (std::isnan(a) && std::isnan(b));
}

/// The same bits for floats that compare equal.
Value HashedForm(FieldType type, const Value& value) {
    if (type != FieldType::Float)
        return value;
    const auto number = std::bit_cast<float>(std::get<std::uint32_t>(value));
    // NaN has many bit patterns, which AreEqualFloats treats as equal, so they are folded into one
    // here. Likewise -0, with bits 0x80000000, becomes 0.
    if (std::isnan(number))
        return std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
    return std::bit_cast<std::uint32_t>(number == 0 ? 0.0f : number);
}

// Compares by content, with null equal to a record that has no values. The pointer shortcut agrees
// with the full comparison because NaN equals NaN here.
bool AreEqual(const MessageType& type, const RecordPtr& left, const RecordPtr& right) {
    if (left == right)
        return true;
    const RecordPtr a = Record::OrEmpty(type, left);
    const RecordPtr b = Record::OrEmpty(type, right);
    for (std::size_t field = 0; field < type.fields.size(); ++field) {
        const FieldInfo& info = type.fields[field];
        const auto equalValues = [&info](const Value& x, const Value& y) {
            // Comparing the variants directly would compare the pointers of nested records, not
            // their content.
            if (info.nested)
                return AreEqual(*info.nested, std::get<RecordPtr>(x), std::get<RecordPtr>(y));
            return info.type == FieldType::Float ? AreEqualFloats(x, y) : x == y;
        };
        // Lengths count too, so an optional number set to 0 differs from an unset one.
        if (!std::ranges::equal(a->fields[field], b->fields[field], equalValues))
            return false;
    }
    return true;
}

// Must give equal messages the same hash: a null record and an empty one both yield the hash of
// the type name alone. XOR ignores order, so the lists 1, 2 and 2, 1 collide and Equals has to
// tell them apart.
std::size_t Hash(const MessageType& type, const RecordPtr& record) {
    std::size_t hash = std::hash<std::string_view>()(type.fullName);
    if (!record)
        return hash;
    record->ForEachValue([&](const FieldInfo& info, const Value& value) {
        hash ^= info.nested ? Hash(*info.nested, std::get<RecordPtr>(value))
                            : std::hash<Value>()(HashedForm(info.type, value));
    });
    return hash;
}

/// Quotes text the way protoc does: octal escapes for whatever is not printable ASCII.
std::string Quote(std::string_view text) {
    std::string quoted = "\"";
    for (const unsigned char c : text) {
        // Adds only the backslash; the character itself follows below, as it is printable.
        if (c == '"' || c == '\\')
            quoted += '\\';
        // A newline becomes \012 and the byte 0xE9 becomes \351. The loop variable is unsigned so
        // that bytes from 0x80 up stay positive.
        quoted += c < ' ' || c > '~' ? fmt::format("\\{:03o}", c) : std::string(1, static_cast<char>(c));
    }
    return quoted + '"';
}

std::string ScalarText(const FieldInfo& info, const Value& value) {
    // Tested before the value is looked at, so numbers are masked as well as texts.
    if (info.credential)
        return std::string(kCredentialMask);
    if (const auto* text = std::get_if<std::string>(&value))
        return Quote(*text);
    const auto bits = std::get<std::uint32_t>(value);
    if (info.type == FieldType::Float)
        return fmt::to_string(std::bit_cast<float>(bits));
    // Numbers are stored as unsigned bits: 0xFFFFFFFF prints as -1 for Int32 and as 4294967295 for
    // UInt32.
    return info.type == FieldType::Int32 ? fmt::to_string(std::bit_cast<std::int32_t>(bits)) : fmt::to_string(bits);
}

// Appends a line for each value, so a repeated field repeats its name. A nested record goes
// between braces, two spaces deeper; a null one leaves the braces empty.
void Print(std::string& text, const RecordPtr& record, const std::string& indent) {
    if (!record)
        return;
    record->ForEachValue([&](const FieldInfo& info, const Value& value) {
        if (!info.nested) {
            text += fmt::format("{}{}: {}\n", indent, info.name, ScalarText(info, value));
            return;
        }
        text += fmt::format("{}{} {{\n", indent, info.name);
        Print(text, std::get<RecordPtr>(value), indent + "  ");
        text += indent + "}\n";
    });
}

} // namespace

bool MessageBase::IsInitialized() const {
    // The default instance needs a real empty record here, since its type may have required
    // fields.
    return Record::OrEmpty(*m_type, m_record)->IsInitialized();
}

int MessageBase::SerializedSize() const {
    return m_record ? m_record->SerializedSize() : 0;
}

void MessageBase::WriteTo(google::protobuf::io::CodedOutputStream& output) const {
    if (m_record)
        m_record->WriteTo(output);
}

std::vector<std::uint8_t> MessageBase::ToByteArray() const {
    std::vector<std::uint8_t> bytes(SerializedSize());
    // The buffer has exactly the encoded size. Both streams end with this block, so the coded
    // stream has flushed before the bytes are returned.
    if (!bytes.empty()) {
        google::protobuf::io::ArrayOutputStream array(bytes.data(), SerializedSize());
        google::protobuf::io::CodedOutputStream output(&array);
        WriteTo(output);
    }
    return bytes;
}

bool MessageBase::Equals(const MessageBase& other) const {
    // The types must match first, as AreEqual walks both records by one field table.
    return m_type == other.m_type && AreEqual(*m_type, m_record, other.m_record);
}

std::int32_t MessageBase::GetHashCode() const {
    return static_cast<std::int32_t>(Hash(*m_type, m_record));
}

void MessageBase::PrintTo(std::ostream& writer) const {
    writer << ToString();
}

std::string MessageBase::ToString() const {
    std::string text;
    Print(text, m_record, "");
    return text;
}

std::ostream& operator<<(std::ostream& writer, const MessageBase& message) {
    message.PrintTo(writer);
    return writer;
}

int MessageBase::Count(int field) const {
    return m_record ? static_cast<int>(m_record->fields[field].size()) : 0;
}

std::uint32_t MessageBase::GetBits(int field, int index) const {
    const auto* bits = Find<std::uint32_t>(*m_type, m_record, field, index);
    // Zero bits read as 0 for both integer types and as 0.0 for a float.
    return bits ? *bits : 0;
}

const std::string& MessageBase::GetText(int field, int index) const {
    // Never destroyed, so the reference stays valid even while other statics are torn down at
    // exit.
    static const auto& unset = *new std::string;
    const auto* text = Find<std::string>(*m_type, m_record, field, index);
    return text ? *text : unset;
}

RecordPtr MessageBase::GetRecord(int field, int index) const {
    const auto* nested = Find<RecordPtr>(*m_type, m_record, field, index);
    // Get wraps a null record as the default instance of the nested class.
    return nested ? *nested : nullptr;
}

BuilderBase::BuilderBase(const BuilderBase& other) : m_result(other.m_result) {
    // The other builder may still change the result that it owns.
    if (other.m_owned)
        PrepareBuilder();
}

BuilderBase& BuilderBase::operator=(const BuilderBase& other) {
    if (this == &other)
        return *this;
    m_result = other.m_result;
    // Cleared before preparing: the assignment above may have freed the old record, and
    // PrepareBuilder would take a leftover pointer as a sign that no copy is needed.
    m_owned = nullptr;
    if (other.m_owned)
        PrepareBuilder();
    return *this;
}

Record& BuilderBase::PrepareBuilder() {
    if (!m_owned) {
        auto copy = Record::Copy(*m_result.m_type, m_result.m_record);
        // Keeps a mutable pointer to the record that m_result holds as const; m_result remains the
        // owner.
        m_owned = copy.get();
        m_result.m_record = std::move(copy);
    }
    return *m_owned;
}

void BuilderBase::Put(int field, std::uint32_t value) {
    PrepareBuilder().Put(field, value);
}

void BuilderBase::Put(int field, std::string_view value) {
    // Copied first: the text may lie in the shared result that preparing lets go of.
    std::string text(value);
    PrepareBuilder().Put(field, std::move(text));
}

void BuilderBase::Put(int field, ByteView value) {
    Put(field, std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
}

void BuilderBase::Put(int field, const MessageBase& value) {
    // Shares the nested record instead of copying it. Record::MergeNested copies such a record
    // before merging into it.
    PrepareBuilder().Put(field, value.m_record);
}

void BuilderBase::MergeField(int field, const MessageBase& value) {
    PrepareBuilder().MergeNested(field, value.m_record);
}

void BuilderBase::Merge(const MessageBase& other) {
    // An empty message has nothing to add, so it does not cost the builder a copy.
    if (other.m_record)
        PrepareBuilder().MergeFrom(*other.m_record);
}

void BuilderBase::Merge(CodedInput& input) {
    PrepareBuilder().MergeFrom(input);
}

void BuilderBase::Merge(ByteView bytes) {
    BinaryInput input(bytes);
    PrepareBuilder().MergeFrom(input);
    // Record::Read simply returns at an end-group tag, so this check is what rejects one at the
    // top level. Fields merged before a throw stay in the builder.
    input.RequireCleanEnd();
}

std::string BuilderBase::MissingFieldsText() const {
    // Names the message class, not the fields that are unset.
    return fmt::format("Message {} is missing required fields", m_result.m_type->fullName);
}

} // namespace wire
