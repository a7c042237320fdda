#pragma once

#include "net/schema/MessageType.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace google::protobuf::io {
class CodedOutputStream;
}

namespace wire {

class CodedInput;
struct Record;

/// Empty stands for the default instance.
using RecordPtr = std::shared_ptr<const Record>;
/// The bits of a number, a text or bytes, or a nested message.
using Value = std::variant<std::uint32_t, std::string, RecordPtr>;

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

    void Put(std::size_t field, Value value);
    void MergeNested(std::size_t field, const RecordPtr& value);
    void MergeFrom(const Record& other);
    void MergeFrom(CodedInput& input);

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
    std::vector<std::vector<Value>> fields;

private:
    void ReadValue(CodedInput& input, std::size_t field);
    bool ReadKnownField(CodedInput& input, std::uint32_t tag);

    mutable std::atomic<int> m_memoizedSize = -1;
};

} // namespace wire
