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

    const PointTree seam = PointTree::Of(head.channels.vertices, [&](int i) { return rim.contains(i); });
    for (const glm::vec3& vertex : vertices) {
        const PointTree::Neighbourhood near = seam.Around(vertex);
        fit.m_anchors.push_back(
            {near.blend.vertices, near.blend.weights * (1 - glm::smoothstep(0.0f, kNeckReach, near.distance))});
    }
    return fit;
}

HeadFit HeadFit::Lashes(const Mesh& lashes, const Mesh& head) {
    HeadFit fit(lashes, head);
    const Positions& vertices = lashes.channels.vertices;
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
        if (onSkin[i].distance <= nearestOfCard[cards[i]] + kLashRootDepth)
            roots[cards[i]].push_back({vertices[i], i});
    }
    const std::map<int, PointTree> trees(roots.begin(), roots.end());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        fit.m_anchors.push_back(onSkin[trees.at(cards[i]).Around(vertices[i]).blend.vertices[0]].blend);
    return fit;
}

MeshChannels HeadFit::On(const MeshDiff& headShape) const {
    MeshChannels fitted =
        m_mesh.Moved(m_mesh.rest(), Follow(m_mesh.rest().vertices, m_anchors, m_head.Displacements(headShape)));
    if (m_seam.empty())
        return fitted;

    const MeshChannels head = m_head.Complete(headShape);
    for (const auto& [vertex, headVertex] : m_seam) {
        fitted.vertices[vertex] = head.vertices[headVertex];
        if (!fitted.normals.empty() && !head.normals.empty())
            fitted.normals[vertex] = head.normals[headVertex];
    }
    Orthonormalize(fitted);
    return fitted;
}

Positions Follow(Positions rest, std::span<const SurfacePoint> anchors, const Positions& headDisplacements) {
    for (std::size_t i = 0; i < anchors.size(); ++i)
        rest[i] += anchors[i].Sample(headDisplacements);
    return rest;
}

} // namespace tessil
