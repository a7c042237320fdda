/*
 * Checks that a mesh's arrays agree in length and that triangles and bone weights name elements
 * that exist; the first breach throws through Require. Mesh::Validate runs the channel check
 * first, then compares uvs, triangles and skin with the position count.
 */
#include "tessil/data/Mesh.h"

#include "tessil/api/data_records.h"
#include "tessil/data/Checks.h"

namespace tessil {
namespace {

void ValidateSkin(const Mesh& mesh) {
    const std::size_t boneCount = mesh.boneNames.size();
    Require(mesh.bindPoses.size() == boneCount, "A mesh needs one bind pose for each bone.");
    Require(mesh.boneWeights.size() == (boneCount > 0 ? mesh.vertexCount() : 0),
            "A mesh has bone weights for every vertex if it has bones, and none otherwise.");
    for (const BoneWeight& weight : mesh.boneWeights) {
        // All four slots are checked whatever their weight, so an unused slot must still hold a
        // valid bone index.
        for (int slot = 0; slot < 4; ++slot)
            Require(InRange(weight.bones[slot], boneCount), "A bone weight names a bone that the mesh lacks.");
    }
}

} // namespace

std::size_t MeshChannels::vertexCount() const {
    return std::max({vertices.size(), normals.size(), tangents.size(), colors.size()});
}

void MeshChannels::Validate() const {
    const std::size_t count = vertexCount();
    Require(AbsentOrSized(vertices, count) && AbsentOrSized(normals, count) && AbsentOrSized(tangents, count) &&
                AbsentOrSized(colors, count),
            "The vertex channels differ in length.");
}

void Mesh::Validate() const {
    channels.Validate();
    // Absent channels pass the check above, so 100 normals without positions get this far and fail
    // here, as 100 differs from 0.
    Require(channels.vertexCount() == vertexCount(), "A mesh with vertex channels needs positions.");
    for (const auto& uv : uvs)
        Require(AbsentOrSized(uv, vertexCount()), "A uv set differs in length from the positions.");
    Require(subMeshes.size() <= ADE_MaxSubMeshes, "A mesh has at most eight sub-meshes.");
    for (const auto& indices : subMeshes) {
        Require(indices.size() % 3 == 0, "A sub-mesh ends in the middle of a triangle.");
        Require(AllInRange(indices, vertexCount()), "A triangle names a vertex that the mesh lacks.");
    }
    ValidateSkin(*this);
}

} // namespace tessil
