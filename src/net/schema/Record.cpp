#include "net/schema/Record.h"

#include "net/schema/BinaryInput.h"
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

int SearchFieldOfNumber(const MessageType& type, std::uint32_t number) {
    const auto found = std::ranges::find(type.fields, number, [](const FieldInfo& info) { return info.tag >> 3; });
    return found == type.fields.end() ? -1 : static_cast<int>(found - type.fields.begin());
}

/// The position in type.fields of the field with this number, or -1.
inline int FieldOfNumber(const MessageType& type, std::uint32_t number) {
    // Fields are mostly numbered from 1 without gaps.
    const std::size_t guess = number - 1;
    if (guess < type.fields.size() && type.fields[guess].tag >> 3 == number)
        return static_cast<int>(guess);
    return SearchFieldOfNumber(type, number);
}

/// The bytes of a text or bytes field, which the binary input lends rather than copies.
std::string_view ReadText(BinaryInput& input) {
    return input.ReadText();
}
std::string ReadText(CodedInput& input) {
    return input.ReadBytes();
}

bool IsPackedRun(const FieldInfo& info, std::uint32_t tag) {
    return info.label == Label::Repeated &&
           WireFormatLite::GetTagWireType(info.tag) == WireFormatLite::WIRETYPE_VARINT &&
           tag == (info.tag | WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
}

} // namespace

/// The memory of the records that one parse makes, handed out in order and freed as a whole when the last of them
/// goes: a message of many small fields costs a few allocations rather than one a field.
class RecordArena {
public:
    RecordArena() = default;
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;
    ~RecordArena() {
        if (m_blocks)
            Blocks::ReleaseArena(m_blocks);
    }

    [[gnu::always_inline]] std::shared_ptr<Record> Make(const MessageType& type) {
        if (!m_blocks)
            m_blocks = new Blocks;
        return std::allocate_shared<Record>(Allocator<Record>{m_blocks}, type);
    }

private:
    class Blocks {
    public:
        /// Only the parse allocates, on its own thread; records may go on any.
        void* Allocate(std::size_t size) {
            size = (size + kAlignment - 1) / kAlignment * kAlignment;
            if (m_used + size > m_size) {
                // Small at first, as most parses make a few records and a kept message keeps all of them.
                m_size = std::max(size, m_blocks.empty() ? kFirstSize : std::min(2 * m_size, kLargestSize));
                m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(m_size));
                m_used = 0;
            }
            void* start = m_blocks.back().get() + m_used;
            m_used += size;
            ++m_made;
            return start;
        }

        /// For a record, or for the arena once the parse has ended.
        static void Release(Blocks* blocks, std::size_t users = 1) {
            if (blocks->m_users.fetch_sub(users, std::memory_order_acq_rel) == users)
                delete blocks;
        }
        /// The arena's release, which leaves the records that it has made.
        static void ReleaseArena(Blocks* blocks) { Release(blocks, kArenaUse - blocks->m_made); }

    private:
        static constexpr std::size_t kAlignment = alignof(std::max_align_t);
        static constexpr std::size_t kFirstSize = std::size_t{1} << 10;
        static constexpr std::size_t kLargestSize = std::size_t{64} << 10;

        /// What the arena holds while the parse runs: more than all the records that it can make may give back, so
        /// that a record need not be counted as it is made.
        static constexpr std::size_t kArenaUse = std::numeric_limits<std::size_t>::max() / 2;

        std::vector<std::unique_ptr<std::byte[]>> m_blocks;
        std::size_t m_size = 0;
        std::size_t m_used = 0;
        std::size_t m_made = 0;
        /// The arena's use and one for each record in the blocks that has not been destroyed.
        std::atomic<std::size_t> m_users = kArenaUse;
    };

    /// A plain pointer, as the shared pointer copies its allocator several times for each record.
    template <class T>
    struct Allocator {
        using value_type = T;

        Blocks* blocks;

        explicit Allocator(Blocks* from) : blocks(from) {}
        template <class U>
        Allocator(const Allocator<U>& other) : blocks(other.blocks) {}

        T* allocate(std::size_t count) { return static_cast<T*>(blocks->Allocate(count * sizeof(T))); }
        void deallocate(T*, std::size_t) noexcept { Blocks::Release(blocks); }
        template <class U>
        bool operator==(const Allocator<U>& other) const {
            return blocks == other.blocks;
        }
    };

    Blocks* m_blocks = nullptr;
};

std::shared_ptr<Record> Record::Copy(const MessageType& type, const RecordPtr& record) {
    return record ? std::make_shared<Record>(*record) : std::make_shared<Record>(type);
}

RecordPtr Record::OrEmpty(const MessageType& type, const RecordPtr& record) {
    return record ? record : std::make_shared<Record>(type);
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
    RecordArena arena;
    Read(input, arena);
}

void Record::MergeFrom(BinaryInput& input) {
    RecordArena arena;
    Read(input, arena);
}

template <class Input>
inline void Record::ReadValue(Input& input, std::size_t field, RecordArena& arena) {
    // Each value is read before its place is made, so that a malformed one leaves the field as it was.
    switch (type.fields[field].type) {
    case FieldType::Int32:
    case FieldType::UInt32: NewValue(field, std::in_place_index<0>, input.ReadVarint()); break;
    case FieldType::Float: NewValue(field, std::in_place_index<0>, input.ReadFixed32()); break;
    case FieldType::String:
    case FieldType::Bytes: {
        auto text = ReadText(input);
        NewValue(field, std::in_place_index<1>, std::move(text));
        break;
    }
    case FieldType::Message: ReadNested(input, field, arena); break;
    }
}

template <class Input>
void Record::ReadNested(Input& input, std::size_t field, RecordArena& arena) {
    // A second occurrence of a singular message continues the first.
    const FieldInfo& info = type.fields[field];
    const RecordPtr continued =
        info.label != Label::Repeated && !fields[field].empty() ? std::get<RecordPtr>(fields[field].front()) : nullptr;
    auto nested = continued ? Copy(*info.nested, continued) : arena.Make(*info.nested);
    input.ReadDelimited([&] { nested->Read(input, arena); });
    if (continued && m_brokenParts != kUnknownParts)
        m_brokenParts -= continued->IsInitialized() ? 0 : 1;
    if (m_brokenParts != kUnknownParts)
        m_brokenParts += nested->IsInitialized() ? 0 : 1;
    NewValue(field, std::in_place_index<2>, std::move(nested));
}

template <class Input>
void Record::Read(Input& input, RecordArena& arena) {
    while (!input.AtEnd()) {
        const CodedInput::FieldHeader header = input.ReadFieldHeader();
        if (header.tag == 0 && header.name.empty())
            throw InvalidMessageError("The message has a zero tag.");
        if (WireFormatLite::GetTagWireType(header.tag) == WireFormatLite::WIRETYPE_END_GROUP)
            return;
        const std::uint32_t tag = header.tag != 0 ? header.tag : TagOfName(type, header.name);
        const int field = FieldOfNumber(type, tag >> 3);
        if (field >= 0 && tag == type.fields[field].tag) {
            ReadValue(input, field, arena);
        } else if (field >= 0 && IsPackedRun(type.fields[field], tag)) {
            input.ReadDelimited([&] {
                while (!input.AtEnd())
                    ReadValue(input, field, arena);
            });
        } else {
            input.SkipField(header);
        }
    }
}

bool Record::AreNestedInitialized() const {
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const FieldInfo& info = type.fields[field];
        const auto isInitialized = [&](const Value& value) {
            const RecordPtr& nested = std::get<RecordPtr>(value);
            return nested ? nested->IsInitialized() : Record(*info.nested).IsInitialized();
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
