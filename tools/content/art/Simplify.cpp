/*
 * Reduces a triangle mesh by merging one end of an edge into the other, cheapest first, and offers
 * helpers that close small holes, push a coarse mesh out towards a finer one and measure how far
 * one mesh strays from another. Simplified drives a Collapser in order: the constructor welds
 * vertices and prices edges, ReduceTo collapses them, and Result packs what is left. In between,
 * `around` must match the corners of the living triangles, and `stamps` tell which queued
 * candidates still hold. FillHoles and Enclose change their model in place.
 */
#include "tools/content/art/Simplify.h"

#include "tools/content/art/Strands.h"

#include <glm/gtx/norm.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <set>
#include <tuple>

namespace Sample {

namespace {

/// The sum of squared distances to a set of planes, as a symmetric 4 × 4 form.
struct Quadric {
    glm::dmat4 form{0.0};

    // Adds `weight` times the squared distance to the plane, for a normal of length 1. The plane z
    // = 0 with weight 1 charges the point (0, 0, 2) a cost of 4. Because forms add, a merged point
    // takes on the planes of both ends with one addition.
    void AddPlane(glm::dvec3 normal, glm::dvec3 point, double weight) {
        const glm::dvec4 plane(normal, -glm::dot(normal, point));
        form += weight * glm::outerProduct(plane, plane);
    }

    double At(glm::dvec3 point) const {
        const glm::dvec4 p(point, 1.0);
        return glm::dot(p, form * p);
    }
};

/// Open edges are held this many times more firmly than the surface.
constexpr double kRimWeight = 100.0;
/// A collapse may turn no remaining triangle's normal by more than about 70 degrees.
constexpr double kLeastTurnCosine = 0.35;

// Collapses edges onto one of their own ends, so each point that survives keeps its position,
// normal and weights from the input.
class Collapser {
public:
    explicit Collapser(const Model& model) {
        // One vertex per welded point: its first copy.
        std::map<int, int> byWeld;
        std::vector<int> toPoint(model.vertices.size());
        for (std::size_t i = 0; i < model.vertices.size(); ++i) {
            // The next free point number is used only if the weld is new; later copies map to the
            // first one's point, and their own attributes are dropped.
            const auto [it, isNew] = byWeld.try_emplace(model.vertices[i].weld, static_cast<int>(points.size()));
            if (isNew)
                points.push_back(model.vertices[i]);
            toPoint[i] = it->second;
        }
        for (const glm::ivec3 triangle : model.triangles) {
            const glm::ivec3 corners(toPoint[triangle.x], toPoint[triangle.y], toPoint[triangle.z]);
            // Welding can bring two corners of a sliver together, which leaves no triangle.
            if (corners.x != corners.y && corners.y != corners.z && corners.z != corners.x)
                triangles.push_back(corners);
        }
        alive.assign(triangles.size(), true);
        around.resize(points.size());
        for (std::size_t t = 0; t < triangles.size(); ++t)
            for (int corner = 0; corner < 3; ++corner)
                around[triangles[t][corner]].insert(static_cast<int>(t));
        quadrics.resize(points.size());
        std::map<std::pair<int, int>, int> edgeUses;
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            const glm::ivec3 c = triangles[t];
            const glm::dvec3 a = Position(c.x), b = Position(c.y), d = Position(c.z);
            const glm::dvec3 cross = glm::cross(b - a, d - a);
            const double doubleArea = glm::length(cross);
            // A triangle without area has no normal and so adds no plane.
            if (doubleArea == 0.0)
                continue;
            const glm::dvec3 normal = cross / doubleArea;
            for (int corner = 0; corner < 3; ++corner) {
                // Weighting by area keeps many tiny triangles from outvoting one large one.
                quadrics[c[corner]].AddPlane(normal, a, doubleArea / 2);
                // The pair is ordered, so both triangles beside an edge count towards the same
                // entry.
                ++edgeUses[std::minmax(c[corner], c[(corner + 1) % 3])];
            }
        }
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            const glm::ivec3 c = triangles[t];
            const glm::dvec3 normal = Normal(c);
            for (int corner = 0; corner < 3; ++corner) {
                const int from = c[corner], to = c[(corner + 1) % 3];
                if (edgeUses.at(std::minmax(from, to)) != 1)
                    continue;
                const glm::dvec3 along = Position(to) - Position(from);
                // For an edge with a single use, this is the normal of a plane that holds the edge
                // and stands upright on the triangle. Sliding along a straight rim then costs
                // nothing, while pulling the rim inwards costs a lot.
                const glm::dvec3 across = glm::cross(along, normal);
                const double length = glm::length(across);
                if (length == 0.0)
                    continue;
                // The squared edge length is an area, which puts this weight on the same scale as
                // the surface planes.
                for (const int end : {from, to})
                    quadrics[end].AddPlane(across / length, Position(from), kRimWeight * glm::length2(along));
            }
        }
        stamps.assign(points.size(), 0);
        remaining = static_cast<int>(triangles.size());
        // Prices need the finished quadrics, rim planes included, so edges are offered last.
        for (const auto& [edge, uses] : edgeUses)
            Offer(edge.first, edge.second);
    }

    // Stops at the target, or earlier when no candidate is left. A collapse inside the surface
    // removes two triangles, so 100 with a target of 99 can end at 98.
    void ReduceTo(int target) {
        while (remaining > target && !queue.empty()) {
            const Candidate best = queue.top();
            queue.pop();
            // Old candidates are not searched for and removed from the queue; a changed stamp on
            // either end marks them as outdated when they surface.
            if (stamps[best.kept] != best.keptStamp || stamps[best.gone] != best.goneStamp)
                continue;
            // A refused candidate is dropped for good. Its edge gets another chance only when a
            // later collapse offers it again.
            if (!CanCollapse(best.gone, best.kept))
                continue;
            Collapse(best.gone, best.kept);
        }
    }

    Model Result() const {
        Model model;
        // Maps old points to new vertices, numbered as living triangles first use them; -1 means
        // not used yet. Points that no living triangle uses are left out.
        std::vector<int> index(points.size(), -1);
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            if (!alive[t])
                continue;
            glm::ivec3 corners;
            for (int corner = 0; corner < 3; ++corner) {
                int& slot = index[triangles[t][corner]];
                if (slot < 0) {
                    slot = static_cast<int>(model.vertices.size());
                    model.vertices.push_back(points[triangles[t][corner]]);
                    // Points are already unique, so each vertex is its own weld.
                    model.vertices.back().weld = slot;
                }
                corners[corner] = slot;
            }
            model.triangles.push_back(corners);
        }
        return model;
    }

private:
    // A proposal to move `gone` onto `kept`, with the stamps both had when the cost was worked
    // out.
    struct Candidate {
        double cost;
        int gone, kept;
        int goneStamp, keptStamp;

        bool operator<(const Candidate& other) const {
            // The queue yields its greatest, so the cheapest must compare greatest; ties go by index.
            return std::tie(other.cost, other.gone, other.kept) < std::tie(cost, gone, kept);
        }
    };

    glm::dvec3 Position(int point) const { return glm::dvec3(points[point].position); }

    glm::dvec3 Normal(glm::ivec3 c) const {
        const glm::dvec3 cross = glm::cross(Position(c.y) - Position(c.x), Position(c.z) - Position(c.x));
        const double length = glm::length(cross);
        return length == 0.0 ? glm::dvec3(0.0) : cross / length;
    }

    /// Both directions of an edge, each onto the end that stays.
    void Offer(int a, int b) {
        // The cost at either end uses the planes of both, since the surviving point will answer
        // for all of them.
        Quadric sum = quadrics[a];
        sum.form += quadrics[b].form;
        queue.push({sum.At(Position(b)), a, b, stamps[a], stamps[b]});
        queue.push({sum.At(Position(a)), b, a, stamps[b], stamps[a]});
    }

    // A set, because two triangles beside the same edge both name its far end.
    std::set<int> Neighbours(int point) const {
        std::set<int> result;
        for (const int t : around[point])
            for (int corner = 0; corner < 3; ++corner)
                if (triangles[t][corner] != point)
                    result.insert(triangles[t][corner]);
        return result;
    }

    /// The surface stays a manifold (the ends share no neighbour but those across the edge) and no triangle flips.
    bool CanCollapse(int gone, int kept) const {
        // Counts the triangles on the edge itself, which the collapse would remove.
        int shared = 0;
        for (const int t : around[gone])
            if (around[kept].contains(t))
                ++shared;
        if (shared == 0)
            return false;
        const std::set<int> ofGone = Neighbours(gone), ofKept = Neighbours(kept);
        int common = 0;
        for (const int point : ofGone)
            common += ofKept.contains(point) ? 1 : 0;
        // An inner edge has two triangles and should have two common neighbours. A third one would
        // mean a ring of three edges with no triangle in it, and closing that would pinch the
        // surface together.
        if (common != shared)
            return false;
        for (const int t : around[gone]) {
            const glm::ivec3 before = triangles[t];
            // Triangles on the edge disappear, so their normals do not matter.
            if (before.x == kept || before.y == kept || before.z == kept)
                continue;
            glm::ivec3 after = before;
            for (int corner = 0; corner < 3; ++corner)
                if (after[corner] == gone)
                    after[corner] = kept;
            const glm::dvec3 turned = Normal(after);
            // Compares with the triangle as it is now. One with no area, before or after, also
            // blocks the collapse, because its zero normal gives a dot product of 0.
            if (turned == glm::dvec3(0.0) || glm::dot(turned, Normal(before)) < kLeastTurnCosine)
                return false;
        }
        return true;
    }

    void Collapse(int gone, int kept) {
        // Walks a copy, as the loop erases from `around[gone]` itself.
        for (const int t : std::vector<int>(around[gone].begin(), around[gone].end())) {
            glm::ivec3& corners = triangles[t];
            if (corners.x == kept || corners.y == kept || corners.z == kept) {
                alive[t] = false;
                --remaining;
                // The dead triangle leaves the sets of all three corners, so Neighbours and
                // CanCollapse never see it again.
                for (int corner = 0; corner < 3; ++corner)
                    around[corners[corner]].erase(t);
                continue;
            }
            for (int corner = 0; corner < 3; ++corner)
                if (corners[corner] == gone)
                    corners[corner] = kept;
            around[kept].insert(t);
        }
        around[gone].clear();
        quadrics[kept].form += quadrics[gone].form;
        // Raising both stamps outdates each queued candidate that touches either point. No new
        // candidate names `gone`, so it cannot come back.
        ++stamps[gone];
        ++stamps[kept];
        // The merged quadric changes the price of each edge at `kept`, so all are offered afresh.
        // Edges between other points keep their valid prices.
        for (const int point : Neighbours(kept))
            Offer(kept, point);
    }

    std::vector<Vertex> points;
    std::vector<glm::ivec3> triangles;
    // Triangles are marked dead rather than erased, so the indices in `around` stay valid.
    std::vector<bool> alive;
    // For each point, the living triangles that have it as a corner.
    std::vector<std::set<int>> around;
    std::vector<Quadric> quadrics;
    // For each point, the number of collapses it has taken part in.
    std::vector<int> stamps;
    std::priority_queue<Candidate> queue;
    int remaining = 0;
};

} // namespace

// Can return more triangles than asked for when the remaining collapses are all refused.
Model Simplified(const Model& model, int triangles) {
    Collapser collapser(model);
    collapser.ReduceTo(triangles);
    return collapser.Result();
}

// Closes each rim whose bounding box has a diagonal of at most `widest`, using one new vertex and
// a fan of triangles around it.
void FillHoles(Model& model, float widest) {
    // One number per position, a hundredth of a millimetre apart.
    std::map<std::tuple<int, int, int>, int> numbers;
    std::vector<int> point(model.vertices.size());
    for (std::size_t i = 0; i < model.vertices.size(); ++i) {
        const glm::ivec3 key(glm::round(model.vertices[i].position * 1e5f));
        // The number is the index of the first vertex at that place, so it also serves as an index
        // into `model.vertices`. Copies along a seam share it, which keeps seams from looking like
        // holes.
        point[i] = numbers.try_emplace({key.x, key.y, key.z}, static_cast<int>(i)).first->second;
    }
    // An edge that no triangle runs the other way lies on a rim; each rim vertex leads to the next.
    std::set<std::pair<int, int>> edges;
    for (const glm::ivec3 t : model.triangles)
        for (int corner = 0; corner < 3; ++corner)
            edges.emplace(point[t[corner]], point[t[(corner + 1) % 3]]);
    std::map<int, std::vector<int>> next;
    // Neighbouring triangles that are wound alike run their shared edge in opposite directions, so
    // a missing reverse marks a rim.
    for (const auto& [a, b] : edges)
        if (!edges.contains({b, a}))
            next[a].push_back(b);
    std::set<int> walked;
    for (const auto& [start, leads] : next) {
        if (walked.contains(start))
            continue;
        std::vector<int> rim;
        bool closed = false, simple = true;
        for (int at = start; !walked.contains(at);) {
            walked.insert(at);
            rim.push_back(at);
            const auto found = next.find(at);
            // A vertex with no way on, or with several where holes touch, leaves the rim
            // ambiguous, so it is not filled.
            if (found == next.end() || found->second.size() != 1) {
                simple = false;
                break;
            }
            at = found->second.front();
            // The walk also ends on running into an earlier walk; only a return to its own start
            // counts as closed.
            closed = at == start;
        }
        if (!closed || !simple || rim.size() < 3)
            continue;
        glm::vec3 low(1e9f), high(-1e9f), middle(0), normal(0);
        for (const int v : rim) {
            low = glm::min(low, model.vertices[v].position);
            high = glm::max(high, model.vertices[v].position);
            middle += model.vertices[v].position;
            normal += model.vertices[v].normal;
        }
        if (glm::distance(low, high) > widest)
            continue;
        middle /= static_cast<float>(rim.size());
        Vertex centre = model.vertices[rim.front()];
        // The new vertex borrows its remaining attributes, such as weights, from the rim vertex
        // nearest the middle. Its position must be set after this search, which compares against
        // `centre.position`.
        for (const int v : rim)
            if (glm::distance2(model.vertices[v].position, middle) < glm::distance2(centre.position, middle))
                centre = model.vertices[v];
        centre.position = middle;
        // Normals around a rim can cancel out; the borrowed one then stays.
        centre.normal = glm::length(normal) > 0 ? glm::normalize(normal) : centre.normal;
        // Taken before the push, this is the new vertex's index. A rim of four vertices gains four
        // triangles that meet in it.
        const int c = static_cast<int>(model.vertices.size());
        model.vertices.push_back(centre);
        // The rim runs one way in the triangles beside it, so the fan runs it the other.
        for (std::size_t i = 0; i < rim.size(); ++i)
            model.triangles.emplace_back(rim[(i + 1) % rim.size()], rim[i], c);
    }
}

// Moves coarse vertices outwards along their normals where nearby fine vertices stick out. Only
// fine vertices are tested, and one with no coarse vertex within `reach` moves nothing.
void Enclose(Model& coarse, const Model& fine, float reach) {
    const SkinDepth surface(coarse);
    std::vector<float> outward(coarse.vertices.size(), 0);
    for (const Vertex& point : fine.vertices) {
        // Depth is negative outside the surface, so this is positive for a point that sticks out.
        const float outside = -surface.Depth(point.position);
        if (outside <= 0)
            continue;
        for (std::size_t i = 0; i < coarse.vertices.size(); ++i)
            if (glm::distance(point.position, coarse.vertices[i].position) < reach)
                outward[i] = std::max(outward[i], outside);
    }
    // Moving comes after all measuring, so the distances above refer to the original positions and
    // the order of the fine vertices does not matter.
    for (std::size_t i = 0; i < coarse.vertices.size(); ++i)
        coarse.vertices[i].position += outward[i] * coarse.vertices[i].normal;
}

// Measures one way and at vertices only, so swapping the models can change the answer. Depths
// inside and outside count alike, and a `from` without vertices gives 0.
float FarthestDistance(const Model& from, const Model& to) {
    const SkinDepth surface(to);
    float farthest = 0;
    for (const Vertex& vertex : from.vertices)
        farthest = std::max(farthest, std::abs(surface.Depth(vertex.position)));
    return farthest;
}

} // namespace Sample
