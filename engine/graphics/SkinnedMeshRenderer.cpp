/*
 * Rebuilds a palette of matrices from the bones whenever bounds or geometry are asked for, and
 * passes it to the skin object. A mesh with neither weights nor blend shapes takes the plain
 * renderer's path.
 */
#include "engine/graphics/SkinnedMeshRenderer.h"

#include "engine/base/Error.h"
#include "engine/graphics/gl/Skin.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

bool HasWeights(const Mesh& mesh) {
    return !mesh.bindPoses().empty() && mesh.boneWeights().size() == mesh.vertices().size();
}

bool IsDeformable(const Handle<Mesh>& mesh) {
    return mesh && (HasWeights(*mesh) || !mesh->blendShapes().empty());
}

} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer() : m_skin(std::make_unique<gl::Skin>()) {}
SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    return index >= 0 && index < std::ssize(m_shapeWeights) ? m_shapeWeights[index] : 0;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    // Fits the list to the current mesh, which must be set: earlier weights stay and new ones
    // start at 0.
    m_shapeWeights.resize(sharedMesh()->blendShapes().size());
    if (index < 0 || index >= std::ssize(m_shapeWeights))
        throw OutOfRangeError("The mesh has no such blend shape.");
    m_shapeWeights[index] = weight;
}

void SkinnedMeshRenderer::UpdatePalette() {
    const Mesh& mesh = *sharedMesh();
    if (!HasWeights(mesh)) {
        // A mesh with blend shapes alone needs one matrix, its node's.
        m_palette.assign(1, node()->localToWorldMatrix());
        return;
    }
    m_palette.resize(mesh.bindPoses().size());
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        // With three bind poses and two bones, the third matrix comes from the renderer's own
        // node.
        const Handle<Node>& bone = i < m_bones.size() && m_bones[i] ? m_bones[i] : node();
        // Right to left: the bind pose takes a vertex into the bone's space, then the bone takes
        // it into the world.
        m_palette[i] = bone->localToWorldMatrix() * mesh.bindPoses()[i];
    }
}

Bounds SkinnedMeshRenderer::bounds() {
    if (!IsDeformable(sharedMesh()))
        return Renderer::bounds();
    UpdatePalette();
    return m_skin->WorldBounds(*sharedMesh(), m_palette);
}

gl::Geometry SkinnedMeshRenderer::PrepareGeometry() {
    if (!IsDeformable(sharedMesh()))
        return Renderer::PrepareGeometry();
    UpdatePalette();
    // The palette already leads to world space, so a matrix other than identity would place the
    // mesh twice.
    return {&sharedMesh()->buffers(), Mat4(1), m_skin->Pose(*sharedMesh(), m_palette, m_shapeWeights)};
}

} // namespace engine
