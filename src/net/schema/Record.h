#pragma once

#include "net/schema/MessageType.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace google::protobuf::io {
class CodedOutputStream;
}

namespace wire {

class BinaryInput;
class CodedInput;
class RecordArena;
struct Record;

/// Empty stands for the default instance.
using RecordPtr = std::shared_ptr<const Record>;
/// The bits of a number, a text or bytes, or a nested message.
using Value = std::variant<std::uint32_t, std::string, RecordPtr>;

/// A list that keeps up to N elements in place and all of them on the heap beyond that. Most messages have a few
/// fields, and a singular field holds one value, so that a record of small fields needs no memory beyond its own.
template <class T, std::size_t N>
class InlineList {
public:
    InlineList() noexcept {}
    /// `size` default elements.
    explicit InlineList(std::size_t size) {
        if (size > N)
            Allocate(size);
        std::uninitialized_value_construct_n(begin(), size);
        m_size = static_cast<std::uint32_t>(size);
    }
    InlineList(const InlineList& other) {
        if (other.size() > N)
            Allocate(other.size());
        std::uninitialized_copy_n(other.begin(), other.size(), begin());
        m_size = other.m_size;
    }
    InlineList& operator=(const InlineList&) = delete;
    ~InlineList() {
        std::destroy_n(begin(), m_size);
        if (IsOnHeap())
            std::allocator<T>().deallocate(m_place.heap, m_capacity);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* begin() { return IsOnHeap() ? m_place.heap : std::launder(reinterpret_cast<T*>(m_place.inlined)); }
    T* end() { return begin() + m_size; }
    const T* begin() const { return const_cast<InlineList*>(this)->begin(); }
    const T* end() const { return begin() + m_size; }
    T& operator[](std::size_t index) { return begin()[index]; }
    const T& operator[](std::size_t index) const { return begin()[index]; }
    const T& front() const { return *begin(); }

    /// A new last element, made of `arguments`.
    template <class... Arguments>
    [[gnu::always_inline]] T& emplace_back(Arguments&&... arguments) {
        if (m_size == m_capacity)
            Grow();
        T& element = *std::construct_at(begin() + m_size, std::forward<Arguments>(arguments)...);
        ++m_size;
        return element;
    }

    /// Keeps the memory on the heap.
    void clear() {
        std::destroy_n(begin(), m_size);
        m_size = 0;
    }

private:
    bool IsOnHeap() const { return m_capacity > N; }
    /// Before any element is made.
    void Allocate(std::size_t capacity) {
        m_place.heap = std::allocator<T>().allocate(capacity);
        m_capacity = static_cast<std::uint32_t>(capacity);
    }
    /// A short list grows fourfold, as a parse appends to it one element at a time and each growth moves all of
    /// them; a long one doubles, so as not to hold much more than it needs.
    [[gnu::noinline]] void Grow() {
        static_assert(std::is_nothrow_move_constructible_v<T>);
        constexpr std::size_t kShort = 1024;
        const std::size_t capacity = (m_capacity < kShort ? 4 : 2) * std::size_t{m_capacity};
        T* const heap = std::allocator<T>().allocate(capacity);
        std::uninitialized_move_n(begin(), m_size, heap);
        std::destroy_n(begin(), m_size);
        if (IsOnHeap())
            std::allocator<T>().deallocate(m_place.heap, m_capacity);
        m_place.heap = heap;
        m_capacity = static_cast<std::uint32_t>(capacity);
    }

    union Place {
        alignas(T) std::byte inlined[N * sizeof(T)];
        T* heap;
    } m_place;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = N;
};

/// The values of one field.
using Values = InlineList<Value, 1>;

/// The content of one message, and the algorithms that all message classes share.
struct Record {
    explicit Record(const MessageType& messageType) : type(messageType), fields(messageType.fields.size()) {}
    Record(const Record& other) : type(other.type), fields(other.fields), m_brokenParts(other.m_brokenParts) {}
    Record& operator=(const Record&) = delete;
    ~Record() = default;

    /// A changeable copy of `record`, which is of the given type.
    static std::shared_ptr<Record> Copy(const MessageType& type, const RecordPtr& record);
    /// `record` itself, or an empty one for the default instance.
    static RecordPtr OrEmpty(const MessageType& type, const RecordPtr& record);

    /// Overwrites a singular field and appends to a repeated one.
    template <class V>
    void Put(std::size_t field, V&& value) {
        if (type.fields[field].nested)
            m_brokenParts = kUnknownParts;
        NewValue(field, std::forward<V>(value));
    }
    void MergeNested(std::size_t field, const RecordPtr& value);
    void MergeFrom(const Record& other);
    void MergeFrom(CodedInput& input);
    void MergeFrom(BinaryInput& input);

    /// True when every required field is set, in nested messages too. For a parsed record this looks at no other.
    bool IsInitialized() const {
        if (!HasRequiredFields())
            return false;
        return m_brokenParts == kUnknownParts ? AreNestedInitialized() : m_brokenParts == 0;
    }
    int SerializedSize() const;
    void WriteTo(google::protobuf::io::CodedOutputStream& output) const;

    /// Calls visit(info, value) for every value, in writing order.
    template <class Visit>
    void ForEachValue(const Visit& visit) const {
        for (std::size_t field = 0; field < fields.size(); ++field) {
            for (const Value& value : fields[field])
                visit(type.fields[field], value);
        }
    }

    const MessageType& type;
    /// Parallel to type.fields. A singular field holds one value when it is set and none otherwise.
    InlineList<Values, 2> fields;

private:
    static constexpr int kUnknownParts = -1;

    /// A new value made of `arguments`: the only one of a singular field, or the last of a repeated one.
    template <class... Arguments>
    [[gnu::always_inline]] void NewValue(std::size_t field, Arguments&&... arguments) {
        Values& values = fields[field];
        if (!values.empty() && type.fields[field].label != Label::Repeated)
            values.clear();
        values.emplace_back(std::forward<Arguments>(arguments)...);
    }
    /// Whether every nested value is initialized, looked at one by one.
    bool AreNestedInitialized() const;
    /// Whether the required fields of this record itself are set.
    bool HasRequiredFields() const {
        for (std::size_t field = 0; field < fields.size(); ++field) {
            if (type.fields[field].label == Label::Required && fields[field].empty())
                return false;
        }
        return true;
    }

    // Over the input's own class, so that the binary one's reads are direct calls.
    template <class Input>
    void Read(Input& input, RecordArena& arena);
    /// Inline in the loop over the fields, as most values are numbers and texts.
    template <class Input>
    [[gnu::always_inline]] void ReadValue(Input& input, std::size_t field, RecordArena& arena);
    template <class Input>
    [[gnu::noinline]] void ReadNested(Input& input, std::size_t field, RecordArena& arena);

    mutable std::atomic<int> m_memoizedSize = -1;
    /// How many nested values lack a required field, counted as a parse puts them, or kUnknownParts once something
    /// else has put a nested value.
    int m_brokenParts = 0;
};

} // namespace wire
