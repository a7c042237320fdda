#pragma once

#include "engine/graphics/Mesh.h"
#include "engine/graphics/PropertyBlock.h"
#include "engine/graphics/gl/MeshBuffers.h"

#include <optional>
#include <span>

namespace engine::gl {

/// The posed vertices of one renderer. A palette holds a matrix from the mesh to the world for each bone; a palette of
/// one matrix moves the whole mesh, whatever its weights.
class Skin {
public:
    /// A box that holds the mesh in this pose, with any weights of its blend shapes.
    Bounds WorldBounds(const Mesh& mesh, std::span<const Mat4> palette);
    /// A buffer of SkinnedVertex in the world. Does GPU work only when something differs from the last call.
    GLuint Pose(Mesh& mesh, const std::vector<Mat4>& palette, const std::vector<float>& shapeWeights);

private:
    void ApplyShapes(const Mesh& mesh);

    std::uint64_t m_boxesRevision = 0;
    /// Around the vertices that each bone moves, in the mesh's space.
    std::vector<std::optional<Bounds>> m_boneBoxes;

    std::uint64_t m_posedRevision = 0;
    std::vector<Mat4> m_palette;
    std::vector<float> m_shapeWeights;
    /// The palette as the kernel reads it: the top three rows of each matrix.
    std::vector<std::array<Vec4, 3>> m_rows;
    ShaderState m_uniforms;
    Buffer m_paletteBuffer;
    /// Positions, normals and tangents with the blend shapes applied; empty while no shape has weight.
    std::array<Buffer, 3> m_shaped;
    Buffer m_result;
};

} // namespace engine::gl
