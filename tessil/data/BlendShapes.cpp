/*
 * Checks blend shapes as they are assigned, loaded or written, and throws at the first one that
 * breaks a rule.
 */
#include "tessil/data/BlendShapes.h"

#include "tessil/data/Checks.h"

namespace tessil {

void MeshBlendShapeSet::Validate() const {
    for (const MeshBlendShape& shape : shapes) {
        const std::size_t count = shape.indices.size();
        Require(AllInRange(shape.indices, vertexCount), "A blend shape moves a vertex outside its mesh.");
        Require(shape.deltaPositions.size() == count && AbsentOrSized(shape.deltaNormals, count) &&
                    AbsentOrSized(shape.deltaTangents, count),
                "A blend shape needs one delta for each vertex that it moves.");
    }
}

void TextureBlendShapeSet::Validate() const {
    for (const TextureBlendShape& shape : shapes) {
        // Widening before multiplying keeps the product exact: 65536 by 65536 would wrap to 0 in
        // 32 bits and let an empty picture through.
        Require(shape.pixels.size() == std::uint64_t{shape.width} * shape.height,
                "A blend shape's pixels do not fill its picture.");
    }
}

} // namespace tessil
