#pragma once

#include "core/Types.h"
#include "document/DecalRegionType.h"

namespace AModules::AvatarFaceDecal {

/// Where each region lies in the head's texture, as (u, v, width, height), by DecalRegionType. Read on first use.
const std::vector<Vec4>& decalRegions();
/// Throws OutOfRangeError for a type that has no region.
Vec4 regionOf(DecalRegionType type);

} // namespace AModules::AvatarFaceDecal
