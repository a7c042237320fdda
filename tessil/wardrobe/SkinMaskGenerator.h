#pragma once

#include "tessil/gl/Pixels.h"

#include <span>
#include <string>
#include <vector>

namespace tessil {

/// A grey map in the layout of the generator's `targetLayer`, below one half where the upper layers hide it. Throws for
/// a layer that the generator does not hold, and std::runtime_error, naming the layer, for one whose layout cannot hold
/// the map. The file `keptIn`, unless empty, keeps the last few maps of the layer, each with a digest of all that it
/// depends on: one found there is not baked again, and one baked is kept there. Main thread only.
/// All that the map of `targetLayer` under `upperLayers` depends on. Throws for a layer that the generator does not
/// hold.
std::vector<uint32_t> VisibilityKey(uint32_t targetLayer, std::span<const uint32_t> upperLayers);

Pixels LayerVisibility(uint32_t targetLayer, std::span<const uint32_t> upperLayers, const std::string& keptIn);

/// Begins on the library's threads the map that LayerVisibility would bake for the same layers, unless `keptIn` keeps
/// it, so that LayerVisibility with the same garments and skeleton, also after the generator has been reset and given
/// them again, takes it when it is not kept by then. The few last begun and not taken are held, and so is what it read
/// of `keptIn`, which LayerVisibility takes instead of reading the file again, unless the file has been written since.
/// False when `keptIn` keeps it. Main thread only.
bool BeginVisibility(uint32_t targetLayer, std::span<const uint32_t> upperLayers, const std::string& keptIn);

} // namespace tessil
