/*
 * Holds the rules that cloth clips and blueprints must meet.
 */
#include "tessil/data/ClothData.h"

#include "tessil/data/Checks.h"

#include <set>

namespace tessil {

void ClothAnimationSet::Validate() const {
    std::set<std::uint32_t> names;
    for (const ClothClip& clip : clips) {
        // insert reports false for a hash that is already in the set.
        Require(names.insert(clip.nameHash).second, "Two cloth clips have the same name.");
        // For example, 3 frames of 100 vertices need exactly 300 displacements.
        Require(clip.frameCount > 0 && clip.displacements.size() == std::uint64_t{clip.frameCount} * vertexCount,
                "A cloth clip needs every vertex in each of its frames.");
    }
}

void ClothBlueprint::Validate() const {
    // Positions define the particles, so with 4 of them the valid indices are 0 to 3.
    Require(deformableTriangles.size() % 3 == 0 && AllInRange(deformableTriangles, positions.size()),
            "A cloth triangle names a particle that the blueprint lacks.");
}

} // namespace tessil
