#pragma once

#include "tessil/io/DataChunk.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tessil {

namespace schema {
class AvatarData;
}

/// The server fields of one avatar upload, each under its key, in the order in which the keys first came.
class AvatarDataBridge final : public Object {
public:
    /// Bytes (null for a key without them), an integer or a text.
    using Value = std::variant<Ptr<DataChunk>, uint32_t, std::string>;

    /// Replaces an earlier value of the key in its place. An empty chunk counts as none.
    void Add(uint32_t key, Value value);

    /// Reads the chunks' bytes into `record`'s pairs. Throws when a chunk cannot be read.
    void WriteTo(schema::AvatarData& record) const;

private:
    std::vector<std::pair<uint32_t, Value>> m_entries;
};

} // namespace tessil
