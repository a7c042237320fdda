#pragma once

#include "core/Types.h"
#include "document/AvatarServerFieldID.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace AIO {
class DataChunk;
}

/// Which of the avatar message's four lists carries a field.
enum class ValueTypeEnum { String, Integer, Float, Bytes, Num };

struct AvatarServerFieldInfo {
    AvatarServerFieldInfo(AvatarServerFieldID id, ValueTypeEnum type, std::string storeKey,
                          const std::string& extension);

    AvatarServerFieldID fieldId;
    /// The field's name in the local cache.
    std::string storeKeyName;
    ValueTypeEnum valueType;
    /// Empty for a field that has no cache file of its own.
    std::string cacheFileName;
};

/// One received value. Only the member of its type is set.
struct AvatarServerFieldValueInfo {
    Bytes bValue;
    std::string sValue;
    std::int32_t iValue = 0;
    float fValue = 0;
};

/// Describes the server's fields, and holds their values during a load. Ids come from the network, so a bad one never
/// throws: setters answer false, getters answer nothing or 0. Any thread may read.
namespace AvatarServerFieldHelper {

inline constexpr std::size_t kFieldCount = static_cast<std::size_t>(AvatarServerFieldID::Num);

/// Indexed by id. The obsolete body texture has no entry.
using FieldTable = std::array<std::optional<AvatarServerFieldInfo>, kFieldCount>;
/// Indexed by id; make it with kFieldCount entries.
using ValueTable = std::vector<std::optional<AvatarServerFieldValueInfo>>;

const FieldTable& allFieldInfo();
/// Builds the table now rather than on first use.
void InitializeFieldInfos();

bool IsFieldEnumValid(AvatarServerFieldID id);
bool IsFieldEnumValid(const ValueTable& values, AvatarServerFieldID id);
/// The field's store key.
std::string GetFieldKey(AvatarServerFieldID id);

// Each replaces the field's earlier value, of whatever type.
bool SetFieldValue(ValueTable& values, AvatarServerFieldID id, ByteView value);
bool SetFieldValue(ValueTable& values, AvatarServerFieldID id, std::string value);
bool SetFieldValue(ValueTable& values, AvatarServerFieldID id, std::uint32_t value);
bool SetFieldValue(ValueTable& values, AvatarServerFieldID id, float value);

/// A copy of the bytes; empty when there are none.
Ref<AIO::DataChunk> GetFieldBytesValue(const ValueTable& values, AvatarServerFieldID id);
std::string GetFieldStringValue(const ValueTable& values, AvatarServerFieldID id);
std::int32_t GetFieldIntValue(const ValueTable& values, AvatarServerFieldID id);

} // namespace AvatarServerFieldHelper
