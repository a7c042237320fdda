/*
 * Binds a body or lashes to a head once, then carries the mesh along when the head changes shape.
 * The binding rests on anchors, weighted blends of head vertices whose displacement a mesh vertex
 * takes, and for a body also on seam pairs and a patch to shade anew. On and Onto only read it. An
 * empty m_seam sends both through the whole-mesh path; otherwise Onto works from the settled
 * channels or its own last result.
 */
#include "tessil/shaping/HeadFits.h"

#include "tessil/shaping/PointTree.h"

#include <glm/glm.hpp>

#include <set>

namespace tessil {

namespace {

constexpr float kSeamTolerance = 0.0001f;
/// How far down the neck a change of the seam is felt.
constexpr float kNeckReach = 0.06f;
/// A lash vertex is a root when it is no more than this further from the skin than its card's nearest.
constexpr float kLashRootDepth = 0.0015f;

/// A head's displacements from its rest, worked out only where they are read.
struct DisplacementsOf {
    using value_type = glm::vec3;

    // Held by reference, so both lists must outlive this object.
    const Positions& now;
    const Positions& rest;

    glm::vec3 operator[](std::size_t vertex) const { return now[vertex] - rest[vertex]; }
};

} // namespace

HeadFit HeadFit::Body(const Mesh& body, const Mesh& head) {
    HeadFit fit(body, head);
    const Positions& vertices = body.channels.vertices;
    const PointTree skin = PointTree::Of(head.channels.vertices);
    glm::vec3 low(INFINITY);
    for (const glm::vec3& vertex : head.channels.vertices)
        low = glm::min(low, vertex);

    std::set<int> rim;
    for (int i = 0; i < std::ssize(vertices); ++i) {
        // A vertex this far below the head's lowest point cannot touch it, which spares the
        // search.
        if (vertices[i].y < low.y - kSeamTolerance)
            continue;
        if (const PointTree::Neighbourhood near = skin.Around(vertices[i]); near.distance < kSeamTolerance) {
            fit.m_seam.emplace_back(i, near.blend.vertices[0]);
            rim.insert(near.blend.vertices[0]);
        }
    }
    // A body that does not touch the head has nothing to follow.
    if (rim.empty())
        return fit;

    // Only head vertices on the seam are offered, so the neck cannot pick up the movement of a
    // chin that happens to be nearer. The indices still count through the whole head.
    const PointTree seam = PointTree::Of(head.channels.vertices, [&](int i) { return rim.contains(i); });
    std::vector<bool> onSeam(vertices.size());
    for (const auto& [vertex, headVertex] : fit.m_seam)
        onSeam[vertex] = true;
    for (int i = 0; i < std::ssize(vertices); ++i) {
        const PointTree::Neighbourhood near = seam.Around(vertices[i]);
        // The blend's weights sum to 1 and are scaled by the fade: at 0.015 from the seam a vertex
        // takes about 84% of the displacement, at 0.03 half, and from 0.06 on none. Vertices
        // without influence get an anchor too, because m_anchors is indexed by vertex.
        const SurfacePoint& anchor = fit.m_anchors.emplace_back(SurfacePoint{
            near.blend.vertices, near.blend.weights * (1 - glm::smoothstep(0.0f, kNeckReach, near.distance))});
        if (onSeam[i] || anchor.weights != glm::vec3(0))
            fit.m_following.push_back(i);
    }
    fit.m_patch = fit.m_mesh.PatchOf(fit.m_following);
    // Taken from the untouched rest and laid out by the patch's slots, so it must be worked out
    // after the patch.
    fit.m_restFaces = Surface::FaceNormals(body.channels.vertices, fit.m_patch);
    fit.m_settled = fit.m_mesh.rest();
    Orthonormalize(fit.m_settled);
    return fit;
}

HeadFit HeadFit::Lashes(const Mesh& lashes, const Mesh& head) {
    HeadFit fit(lashes, head);
    const Positions& vertices = lashes.channels.vertices;
    // Cards are told apart by connectivity alone.
    const std::vector<int> cards = fit.m_mesh.Islands();
    const PointTree skin = PointTree::Of(head.channels.vertices);

    std::vector<PointTree::Neighbourhood> onSkin;
    std::map<int, float> nearestOfCard;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const float distance = onSkin.emplace_back(skin.Around(vertices[i])).distance;
        float& nearest = nearestOfCard.try_emplace(cards[i], distance).first->second;
        nearest = std::min(nearest, distance);
    }

    std::map<int, std::vector<PointTree::Point>> roots;
    for (int i = 0; i < std::ssize(vertices); ++i) {
        // With a card's nearest vertex 0.0004 from the skin, its roots reach to 0.0019. The
        // nearest vertex itself passes, which gives its card a root.
        if (onSkin[i].distance <= nearestOfCard[cards[i]] + kLashRootDepth)
            roots[cards[i]].push_back({vertices[i], i});
    }
    const std::map<int, PointTree> trees(roots.begin(), roots.end());
    // A root's index is that of a lash vertex, so it leads back to that root's own blend on the
    // skin. The blend is taken without a fade, so tips move as far as their root.
    for (std::size_t i = 0; i < vertices.size(); ++i)
        fit.m_anchors.push_back(onSkin[trees.at(cards[i]).Around(vertices[i]).blend.vertices[0]].blend);
    return fit;
}

MeshChannels HeadFit::On(const MeshDiff& headShape) const {
    // A body that found no seam has no anchors either, and comes out as its rest.
    if (m_seam.empty()) {
        const Positions& headNow = headShape.channels.vertices;
        Require(headNow.size() == m_head.vertexCount(), "The diff does not have its mesh's vertex count.");
        return m_mesh.Moved(
            m_mesh.rest(), Follow(m_mesh.rest().vertices, m_anchors, DisplacementsOf{headNow, m_head.rest().vertices}));
    }
    MeshChannels fitted;
    Onto(headShape, fitted, false);
    return fitted;
}

void HeadFit::Onto(const MeshDiff& headShape, MeshChannels& channels, bool holdsLastResult) const {
    if (m_seam.empty()) {
        channels = On(headShape);
        return;
    }
    const Positions& headRest = m_head.rest().vertices;
    const Positions& headNow = headShape.channels.vertices;
    Require(headNow.size() == headRest.size(), "The diff does not have its mesh's vertex count.");
    // The seam needs the head's normals; when the diff lacks normals or tangents, Complete derives
    // the shading from the head's rest.
    const bool headHasShading = !headShape.channels.normals.empty() && !headShape.channels.tangents.empty();
    const MeshChannels completed = headHasShading ? MeshChannels() : m_head.Complete(headShape);
    const MeshChannels& head = headHasShading ? headShape.channels : completed;

    // Outside the patch, the last result and the settled rest are the same.
    if (!holdsLastResult)
        channels = m_settled;
    const MeshChannels& rest = m_mesh.rest();
    const DisplacementsOf displacements{headNow, headRest};
    // Starts from the rest rather than from the channels, so repeated calls do not add up.
    for (const int vertex : m_following)
        channels.vertices[vertex] = rest.vertices[vertex] + m_anchors[vertex].Sample(displacements);
    // The patch turns from the rest directions, which the settled channels no longer have.
    for (const int vertex : m_patch.vertices) {
        if (static_cast<std::size_t>(vertex) < channels.normals.size())
            channels.normals[vertex] = rest.normals[vertex];
        if (static_cast<std::size_t>(vertex) < channels.tangents.size())
            channels.tangents[vertex] = rest.tangents[vertex];
    }
    // Needs the moved vertices and the rest normals in place, since it turns by the difference
    // between m_restFaces and the present faces.
    Surface::Turn(channels, m_patch, m_restFaces);

    // Comes after the turn, which knows only the body's triangles and would leave a seam normal
    // different from the head's.
    for (const auto& [vertex, headVertex] : m_seam) {
        channels.vertices[vertex] = head.vertices[headVertex];
        if (!channels.normals.empty() && !head.normals.empty())
            channels.normals[vertex] = head.normals[headVertex];
    }
    // Comes last, because a normal taken from the head need not be perpendicular to the body's
    // tangent.
    for (const int vertex : m_patch.vertices) {
        if (static_cast<std::size_t>(vertex) < channels.normals.size())
            OrthonormalizeAt(channels, static_cast<std::size_t>(vertex));
    }
}

} // namespace tessil
