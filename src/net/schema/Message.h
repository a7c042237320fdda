#pragma once

#include "net/schema/MessageType.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace AIO {
class Stream;
}
namespace google::protobuf::io {
class CodedOutputStream;
}

namespace wire {

class CodedInput;
struct Record;

using ByteView = std::span<const std::uint8_t>;

/// The input is malformed, or the parsed message lacks a required field.
class InvalidMessageError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

/// Build was called while a required field was unset.
class UninitializedMessageError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

/// A message of any class. A message is an immutable value: copies, and the nested messages and lists that it hands
/// out, share its memory and keep it alive, and any thread may read them. Texts and bytes are lent, for as long as
/// the message that holds them lives.
class MessageBase {
public:
    /// True when every required field is set, in nested messages too.
    bool IsInitialized() const;
    int SerializedSize() const;

    void WriteTo(google::protobuf::io::CodedOutputStream& output) const;
    void WriteTo(AIO::Stream& output) const;
    std::vector<std::uint8_t> ToByteArray() const;

    bool Equals(const MessageBase& other) const;
    bool operator==(const MessageBase& other) const { return Equals(other); }
    std::int32_t GetHashCode() const;
    /// Identity rather than equality: both are copies of one built message, or both are the default instance.
    bool IsSameAs(const MessageBase& other) const { return m_type == other.m_type && m_record == other.m_record; }

    /// The text form, with credentials masked.
    void PrintTo(std::ostream& writer) const;
    std::string ToString() const;

protected:
    explicit MessageBase(const MessageType& type) : m_type(&type) {}

    // A field is named by its position in MessageType::fields.
    int Count(int field) const;

    /// Element `index` of a repeated field, or a singular field's value, which reads as unset when it is.
    template <class T>
    decltype(auto) Get(int field, int index = 0) const {
        if constexpr (std::is_arithmetic_v<T>) {
            return std::bit_cast<T>(GetBits(field, index));
        } else if constexpr (std::is_same_v<T, std::string>) {
            return GetText(field, index);
        } else if constexpr (std::is_same_v<T, ByteView>) {
            const std::string& bytes = GetText(field, index);
            return ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        } else {
            return Wrap<T>(GetRecord(field, index));
        }
    }

private:
    friend class BuilderBase;
    template <class>
    friend class List;

    template <class T>
    static T Wrap(std::shared_ptr<const Record> record) {
        T message;
        static_cast<MessageBase&>(message).m_record = std::move(record);
        return message;
    }

    std::uint32_t GetBits(int field, int index) const;
    const std::string& GetText(int field, int index) const;
    std::shared_ptr<const Record> GetRecord(int field, int index) const;

    const MessageType* m_type;
    std::shared_ptr<const Record> m_record; ///< Empty for the default instance.
};

std::ostream& operator<<(std::ostream& writer, const MessageBase& message);

/// The read-only view of a repeated field.
template <class T>
class List {
public:
    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        iterator(const List* list, int index) : m_list(list), m_index(index) {}

        decltype(auto) operator*() const { return (*m_list)[m_index]; }
        iterator& operator++() {
            ++m_index;
            return *this;
        }
        iterator operator++(int) { return {m_list, m_index++}; }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }

    private:
        const List* m_list = nullptr;
        int m_index = 0;
    };

    List(MessageBase owner, int field) : m_owner(std::move(owner)), m_field(field) {}

    int size() const { return m_owner.Count(m_field); }
    bool empty() const { return size() == 0; }
    /// Throws std::out_of_range.
    decltype(auto) operator[](int index) const { return m_owner.Get<T>(m_field, index); }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    std::vector<T> ToVector() const {
        std::vector<T> elements;
        for (const auto& element : *this)
            elements.push_back(element);
        return elements;
    }

private:
    MessageBase m_owner;
    int m_field;
};

/// The copy-on-write state of a builder of any class. One thread uses a builder at a time.
class BuilderBase {
public:
    BuilderBase(const BuilderBase& other);
    BuilderBase& operator=(const BuilderBase& other);
    ~BuilderBase() = default;

    bool IsInitialized() const { return m_result.IsInitialized(); }

protected:
    explicit BuilderBase(MessageBase prototype) : m_result(std::move(prototype)) {}

    // Put overwrites a singular field and appends to a repeated one.
    void Put(int field, std::uint32_t value);
    void Put(int field, std::int32_t value) { Put(field, std::bit_cast<std::uint32_t>(value)); }
    void Put(int field, float value) { Put(field, std::bit_cast<std::uint32_t>(value)); }
    void Put(int field, std::string_view value);
    void Put(int field, ByteView value);
    void Put(int field, const MessageBase& value);
    void MergeField(int field, const MessageBase& value);

    void Merge(const MessageBase& other);
    void Merge(CodedInput& input);
    void Merge(ByteView bytes);
    void Merge(AIO::Stream& input);

    template <class T>
    T GetNested(int field) const {
        return m_result.Get<T>(field);
    }

    /// Gives the builder a result of its own, copying the shared one if need be.
    Record& PrepareBuilder();

    /// Freezes the result and shares it from now on.
    template <class T>
    T MakeReadOnly() {
        m_owned = nullptr;
        return MessageBase::Wrap<T>(m_result.m_record);
    }

    template <class Error>
    void RequireInitialized() const {
        if (!IsInitialized())
            throw Error(MissingFieldsText());
    }

private:
    std::string MissingFieldsText() const;

    MessageBase m_result;
    Record* m_owned = nullptr; ///< The record of m_result while nobody else has seen it; null while it is read-only.
};

/// What every generated message class X offers besides its fields. X{} is the default instance.
template <class X>
class Message : public MessageBase {
public:
    Message() : MessageBase(X::kType) {}

    static X DefaultInstance() { return {}; }
    static auto CreateBuilder() { return typename X::Builder(); }
    static auto CreateBuilder(const X& prototype) { return typename X::Builder(prototype); }
    auto CreateBuilderForType() const { return CreateBuilder(); }

    /// Parses the rest of the input as one whole message. Throws InvalidMessageError.
    static X ParseFrom(AIO::Stream& input) { return CreateBuilder().MergeFrom(input).BuildParsed(); }
    static X ParseFrom(ByteView bytes) { return CreateBuilder().MergeFrom(bytes).BuildParsed(); }
    /// The same without the check of required fields, for the upload bodies, whose bytes pairs may lack their value.
    static X ParsePartialFrom(AIO::Stream& input) { return CreateBuilder().MergeFrom(input).BuildPartial(); }
    static X ParsePartialFrom(ByteView bytes) { return CreateBuilder().MergeFrom(bytes).BuildPartial(); }
};

/// What the builder B of every generated message class X offers besides its fields.
template <class X, class B>
class Builder : public BuilderBase {
public:
    Builder() : BuilderBase(X()) {}
    explicit Builder(const X& cloneFrom) : BuilderBase(cloneFrom) {}

    B& ThisBuilder() { return static_cast<B&>(*this); }
    B Clone() const { return static_cast<const B&>(*this); }
    X DefaultInstanceForType() const { return {}; }

    /// Set fields overwrite, nested messages merge, lists are appended.
    B& MergeFrom(const X& other) {
        Merge(other);
        return ThisBuilder();
    }
    /// Stops at the end of the input or at an end-group tag. Unknown fields are dropped.
    B& MergeFrom(CodedInput& input) {
        Merge(input);
        return ThisBuilder();
    }
    B& MergeFrom(ByteView bytes) {
        Merge(bytes);
        return ThisBuilder();
    }
    B& MergeFrom(AIO::Stream& input) {
        Merge(input);
        return ThisBuilder();
    }

    /// The content so far, which later changes leave alone.
    X MessageBeingBuilt() {
        PrepareBuilder();
        return BuildPartial();
    }
    X BuildPartial() { return MakeReadOnly<X>(); }
    /// Throws UninitializedMessageError and keeps the content while a required field is unset.
    X Build() {
        RequireInitialized<UninitializedMessageError>();
        return BuildPartial();
    }

protected:
    template <class T>
    B& With(int field, const T& value) {
        Put(field, value);
        return ThisBuilder();
    }

    template <class T, class Range>
    B& WithAll(int field, const Range& values) {
        for (const auto& value : values)
            Put(field, T(value));
        return ThisBuilder();
    }

    B& WithMerged(int field, const MessageBase& value) {
        MergeField(field, value);
        return ThisBuilder();
    }

private:
    friend class Message<X>;

    X BuildParsed() {
        RequireInitialized<InvalidMessageError>();
        return BuildPartial();
    }
};

} // namespace wire
