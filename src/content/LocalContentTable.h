#pragma once

#include "document/ContentDataType.h"

#include <cstdint>
#include <span>
#include <string_view>

/// The contents that ship inside the application package: two suits and the shapes of the make-up slots.
namespace AContent::LocalContentTable {

struct ContentInfo {
    std::string_view name;
    /// The same in the package and on the resource server.
    std::string_view contentId;
    ContentDataType dataType;
    /// Which of an avatar's shapes of that type the content can be. Textures: 0 lip, 2 cheek, 3 brightening,
    /// 4 darkening, 5 eyeliner. Meshes: 0 eyelash. Materials: 0 eyebrow shape, 1 eyebrow of one density.
    std::uint32_t dataIndex;
    bool isDefaultForAvatar = false;
};

/// Every row. Rows never move, so a pointer identifies one.
std::span<const ContentInfo> contentInfos();

bool IsExist(std::string_view contentId);
/// Null when there is no such row.
const ContentInfo* GetContentInfoByContentId(std::string_view contentId);
const ContentInfo* GetContentInfoByName(std::string_view name);
/// Empty when the slot has no default.
std::string_view GetDefaultContentId(ContentDataType dataType, std::uint32_t dataIndex);
/// The slots that an avatar has for shapes of a type.
std::span<const std::uint32_t> shapeIndices(ContentDataType dataType);

} // namespace AContent::LocalContentTable
