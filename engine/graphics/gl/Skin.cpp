/*
 * Skins a mesh on the GPU and works out its bounds on the CPU. Pose blends the shapes into vertex
 * streams, uploads the palette, runs the kernel and returns the buffer of finished vertices,
 * repeating only what changed since its last call. The bounds need none of that: they come from
 * one cached box per bone.
 */
#include "engine/graphics/gl/Skin.h"

#include "engine/graphics/gl/Pipeline.h"

#include <algorithm>

namespace engine::gl {
namespace {

constexpr int kGroupSize = 64;

void Grow(std::optional<Bounds>& box, const Bounds& other) {
    box = box ? Bounds::FromMinMax(glm::min(box->min(), other.min()), glm::max(box->max(), other.max())) : other;
}

// Boxes in mesh space, made to hold for shape weights up to 100 either way: each vertex is widened
// by the sizes of all its deltas, so 0.1 and -0.2 on x add 0.3 to the extents. A bone that no
// vertex follows has no box. With a single bone the mesh's weights are not read.
std::vector<std::optional<Bounds>> BoneBoxes(const Mesh& mesh, int boneCount) {
    std::vector<std::optional<Bounds>> boxes(boneCount);
    for (std::size_t i = 0; i < mesh.vertices().size(); ++i) {
        Bounds reach{mesh.vertices()[i]};
        for (const BlendShape& shape : mesh.blendShapes()) {
            if (i < shape.deltaVertices.size())
                reach.extents += glm::abs(shape.deltaVertices[i]);
        }
        const BoneWeight bones = boneCount > 1 ? mesh.boneWeights()[i] : BoneWeight();
        // Like the kernel, a vertex without any weight follows its first bone.
        const bool weightless = std::ranges::none_of(bones.weight, [](float weight) { return weight > 0; });
        for (int slot = 0; slot < 4; ++slot) {
            if (bones.weight[slot] > 0 || (weightless && slot == 0))
                Grow(boxes[std::clamp(bones.boneIndex[slot], 0, boneCount - 1)], reach);
        }
    }
    return boxes;
}

// Works on a copy, with weights in percent: weight 50 and delta 0.2 add 0.1. A shape whose deltas
// differ in number from the values is skipped, and a tangent's fourth component is left alone.
template <class Vector>
std::vector<Vector> Shaped(std::vector<Vector> values, const Mesh& mesh, std::vector<Vec3> BlendShape::*deltas,
                           std::span<const float> weights) {
    for (std::size_t shape = 0; shape < std::min(weights.size(), mesh.blendShapes().size()); ++shape) {
        const std::vector<Vec3>& offsets = mesh.blendShapes()[shape].*deltas;
        if (weights[shape] == 0 || offsets.size() != values.size())
            continue;
        for (std::size_t i = 0; i < values.size(); ++i) {
            for (int axis = 0; axis < 3; ++axis)
                values[i][axis] += offsets[i][axis] * weights[shape] / 100;
        }
    }
    return values;
}

} // namespace

// `palette` must not be empty. The boxes depend on the mesh and the bone count alone, so a new
// pose only transforms them. Without any box, the result lies at the first bone's translation.
Bounds Skin::WorldBounds(const Mesh& mesh, std::span<const Mat4> palette) {
    if (std::exchange(m_boxesRevision, mesh.revision()) != mesh.revision() || m_boneBoxes.size() != palette.size()) {
        m_boneBoxes = BoneBoxes(mesh, static_cast<int>(palette.size()));
    }
    std::optional<Bounds> world;
    for (std::size_t bone = 0; bone < palette.size(); ++bone) {
        if (m_boneBoxes[bone])
            Grow(world, m_boneBoxes[bone]->Transformed(palette[bone]));
    }
    return world.value_or(Bounds{palette.front()[3]});
}

// Reads m_shapeWeights, so Pose stores the new weights first, after comparing them with the old.
void Skin::ApplyShapes(const Mesh& mesh) {
    if (std::ranges::all_of(m_shapeWeights, [](float weight) { return weight == 0; })) {
        for (Buffer& buffer : m_shaped)
            buffer.Reserve(0);
        return;
    }
    m_shaped[kPositions].Upload(Shaped(mesh.vertices(), mesh, &BlendShape::deltaVertices, m_shapeWeights));
    m_shaped[kNormals].Upload(Shaped(mesh.normals(), mesh, &BlendShape::deltaNormals, m_shapeWeights));
    m_shaped[kTangents].Upload(Shaped(mesh.tangents(), mesh, &BlendShape::deltaTangents, m_shapeWeights));
}

GLuint Skin::Pose(Mesh& mesh, const std::vector<Mat4>& palette, const std::vector<float>& shapeWeights) {
    const bool sameShape = m_posedRevision == mesh.revision() && m_shapeWeights == shapeWeights;
    if (sameShape && m_palette == palette)
        return m_result.name();

    const auto& streams = mesh.buffers().streams;
    m_shapeWeights = shapeWeights;
    if (!sameShape)
        ApplyShapes(mesh);
    m_rows.resize(palette.size());
    for (std::size_t bone = 0; bone < palette.size(); ++bone) {
        // glm stores columns, so the transpose brings the rows to the front, each with its
        // translation in w. The fourth, 0 0 0 1 for an affine matrix, is not uploaded.
        const Mat4 rows = glm::transpose(palette[bone]);
        m_rows[bone] = {rows[0], rows[1], rows[2]};
    }
    m_paletteBuffer.Upload(m_rows);
    m_result.Reserve(mesh.vertices().size() * sizeof(SkinnedVertex));

    static const PropertyId kCounts = "u_Counts";
    m_uniforms.SetVector(kCounts, Vec4(mesh.vertexCount(), palette.size(), streams[kNormals].name() != 0,
                                       streams[kTangents].name() != 0));
    Pipeline& pipeline = Pipeline::instance();
    pipeline.UseKernel(*Effect::Find("Engine/Skin"), 0, m_uniforms, nullptr);
    const auto source = [&](Stream stream) {
        return m_shaped[stream].name() ? m_shaped[stream].name() : streams[stream].name();
    };
    GLuint binding = 0;
    for (const GLuint buffer : {source(kPositions), source(kNormals), source(kTangents), streams[kBoneWeights].name(),
                                m_paletteBuffer.name(), m_result.name()}) {
        if (buffer != 0)
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffer);
        // Counts on past a missing stream, so that the palette stays at 4 and the result at 5.
        ++binding;
    }
    // Rounds up: 130 vertices take 3 groups. The barrier makes the kernel's writes visible to
    // draws that fetch them as vertex attributes.
    pipeline.Dispatch({(mesh.vertexCount() + kGroupSize - 1) / kGroupSize, 1, 1}, GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT);

    m_posedRevision = mesh.revision();
    m_palette = palette;
    return m_result.name();
}

} // namespace engine::gl
