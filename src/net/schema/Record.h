#pragma once

#include "net/schema/MessageType.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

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
    InlineList() = default;
    /// `size` default elements.
    explicit InlineList(std::size_t size) {
        if (size > N)
            m_heap.resize(size);
        else
            m_size = size;
    }

    std::size_t size() const { return m_heap.empty() ? m_size : m_heap.size(); }
    bool empty() const { return size() == 0; }
    T* begin() { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
    T* end() { return begin() + size(); }
    const T* begin() const { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
    const T* end() const { return begin() + size(); }
    T& operator[](std::size_t index) { return begin()[index]; }
    const T& operator[](std::size_t index) const { return begin()[index]; }
    const T& front() const { return *begin(); }

    /// Assigns `element` to the new last element, so that a value of the same kind is not built first.
    template <class V>
    void emplace_back(V&& element) {
        if (m_heap.empty() && m_size < N) {
            m_inline[m_size++] = std::forward<V>(element);
            return;
        }
        if (m_heap.empty()) {
            m_heap.reserve(2 * N);
            for (T& kept : m_inline)
                m_heap.push_back(std::exchange(kept, T()));
            m_size = 0;
        }
        m_heap.emplace_back(std::forward<V>(element));
    }

    void clear() {
        m_heap.clear();
        for (std::size_t i = 0; i < m_size; ++i)
            m_inline[i] = T();
        m_size = 0;
    }

private:
    std::array<T, N> m_inline{};
    std::size_t m_size = 0; ///< Of m_inline, while m_heap is empty.
    std::vector<T> m_heap;
};

/// The values of one field.
using Values = InlineList<Value, 1>;

/// The content of one message, and the algorithms that all message classes share.
struct Record {
    explicit Record(const MessageType& messageType) : type(messageType), fields(messageType.fields.size()) {}
    Record(const Record& other) : type(other.type), fields(other.fields) {}
    Record& operator=(const Record&) = delete;
    ~Record() = default;

    /// A changeable copy of `record`, which is of the given type.
    static std::shared_ptr<Record> Copy(const MessageType& type, const RecordPtr& record);
    /// `record` itself, or an empty one for the default instance.
    static RecordPtr OrEmpty(const MessageType& type, const RecordPtr& record);

    /// Overwrites a singular field and appends to a repeated one.
    template <class V>
    void Put(std::size_t field, V&& value) {
        Values& values = fields[field];
        if (type.fields[field].label != Label::Repeated)
            values.clear();
        values.emplace_back(std::forward<V>(value));
    }
    void MergeNested(std::size_t field, const RecordPtr& value);
    void MergeFrom(const Record& other);
    void MergeFrom(CodedInput& input);
    void MergeFrom(BinaryInput& input);

    bool IsInitialized() const;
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
    // Over the input's own class, so that the binary one's reads are direct calls.
    template <class Input>
    void Read(Input& input, RecordArena& arena);
    template <class Input>
    void ReadValue(Input& input, std::size_t field, RecordArena& arena);
    template <class Input>
    bool ReadKnownField(Input& input, std::uint32_t tag, RecordArena& arena);

    mutable std::atomic<int> m_memoizedSize = -1;
};

} // namespace wire
