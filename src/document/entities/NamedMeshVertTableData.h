#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"

#include <optional>
#include <unordered_map>

namespace ADE {

/// The head vertices that have names, for markers and for placing eye make-up.
class NamedMeshVertTableData final : public Framed<"mhnmvt__", 0, AIO::IVNSerialization> {
public:
    struct VertInfo {
        std::string name;
        std::uint32_t index = 0;
        /// At rest.
        Vec3 pos{0};
    };

    /// Null for an unknown name. The first search indexes the records as they are then; it throws DuplicateKeyError
    /// when two have one name.
    const VertInfo* FindVertInfo(const std::string& name);

    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

    std::vector<VertInfo> vertInfos;

private:
    std::optional<std::unordered_map<std::string, VertInfo>> m_byName;
};

} // namespace ADE
