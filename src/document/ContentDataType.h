#pragma once

#include <cstdint>

namespace AContent::LocalContentTable {

/// What a content of the package is. The document keeps the shape contents of an avatar by this type.
enum class ContentDataType : std::int32_t { ClosetItem, ShapeTexture, ShapeMesh, ShapeMaterial, Num };

} // namespace AContent::LocalContentTable
