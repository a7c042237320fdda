#pragma once

#include "tessil/data/VertexMatch.h"
#include "tessil/shaping/Surface.h"

namespace tessil {

/// A mesh that was made for the standard head and follows it when its shape changes.
class HeadFit {
public:
    /// The body: it shares the vertices of the neck seam with the head, and its neck follows them less and less.
    static HeadFit Body(const Mesh& body, const Mesh& head);
    /// Lashes: each card follows the lid from which it grows, whatever lies nearer to its tips.
    static HeadFit Lashes(const Mesh& lashes, const Mesh& head);

    /// The mesh's channels on that head.
    MeshChannels On(const MeshDiff& headShape) const;
    /// The same, written over channels of the mesh's vertex count. When they hold this fit's last result,
    /// `holdsLastResult` lets the body's fit write only what follows the head.
    void Onto(const MeshDiff& headShape, MeshChannels& channels, bool holdsLastResult) const;

    std::size_t vertexCount() const { return m_mesh.vertexCount(); }

private:
    HeadFit(const Mesh& mesh, const Mesh& head) : m_mesh(mesh), m_head(head) {}

    Surface m_mesh;
    Surface m_head;
    /// For each vertex, the head vertices whose displacement it takes.
    std::vector<SurfacePoint> m_anchors;
    /// Pairs of a vertex and the head vertex whose normal it shares.
    std::vector<std::pair<int, int>> m_seam;

    // With a seam, only the vertices that follow the head move, and only the patch around them is shaded anew; the
    // rest stays as it was fitted at rest.
    std::vector<int> m_following;
    SurfacePatch m_patch;
    Positions m_restFaces;
    MeshChannels m_settled;
};

/// `rest`, with each vertex displaced as the head is at its anchor.
template <class Displacements>
Positions Follow(Positions rest, std::span<const SurfacePoint> anchors, const Displacements& headDisplacements) {
    for (std::size_t i = 0; i < anchors.size(); ++i)
        rest[i] += anchors[i].Sample(headDisplacements);
    return rest;
}

} // namespace tessil
