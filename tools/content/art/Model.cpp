/*
 * Builds, splits, refines and bakes triangle meshes. Two identities of a vertex run through the
 * code: its index, which differs on the two sides of a texture seam, and its weld number, which is
 * the same on both. Work on the layout, such as Islands and ComputeTangents, goes by index, while
 * work on the shape, such as ComputeNormals and Rim, goes by weld, and Subdivided needs both.
 * Normals must be up to date before ComputeTangents runs, as it builds each tangent at right
 * angles to the normal.
 */
#include "tools/content/art/Model.h"

#include "engine/math/Trigonometry.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace Sample {
namespace {

// Twice the signed area of the triangle that a and b span; swapping them flips the sign. Bake and
// ComputeTangents rely on that sign to handle mirrored layouts.
float Cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Copies vertices in the order in which the triangles first use them and renumbers the corners to
// match. Weld numbers are kept, so pieces of one model can still be matched along their seams.
Model Subset(const Model& model, const std::vector<glm::ivec3>& triangles) {
    Model subset;
    std::vector<int> renumbered(model.vertices.size(), -1);
    for (glm::ivec3 triangle : triangles) {
        for (int corner = 0; corner < 3; ++corner) {
            int& number = renumbered[triangle[corner]];
            if (number < 0) {
                number = static_cast<int>(subset.vertices.size());
                subset.vertices.push_back(model.vertices[triangle[corner]]);
            }
            triangle[corner] = number;
        }
        subset.triangles.push_back(triangle);
    }
    return subset;
}

// Normal, tangent, weld and anchor are those of `a`; Subdivided replaces the weld and recomputes
// the normals afterwards.
Vertex Halfway(const Vertex& a, const Vertex& b) {
    Vertex vertex = a;
    vertex.position = (a.position + b.position) / 2.0f;
    vertex.uv = (a.uv + b.uv) / 2.0f;
    vertex.artUv = (a.artUv + b.artUv) / 2.0f;
    for (const auto& [bone, share] : b.weights)
        vertex.weights[bone] += share;
    // A vertex follows four bones at most.
    while (vertex.weights.size() > 4)
        vertex.weights.erase(std::ranges::min_element(vertex.weights, {}, &Weights::value_type::second));
    // Dividing by the total brings the shares back to a sum of 1, after the addition and after any
    // bones were dropped. Bone 1 at 1.0 joined with bones 1 and 2 at 0.5 each sums to 1.5 and 0.5,
    // and ends as 0.75 and 0.25.
    float total = 0;
    for (const auto& [bone, share] : vertex.weights)
        total += share;
    for (auto& [bone, share] : vertex.weights)
        share /= total;
    return vertex;
}

} // namespace

glm::vec3 Anchor::Blend(const std::vector<glm::vec3>& values) const {
    return shares.x * values.at(vertices.x) + shares.y * values.at(vertices.y) + shares.z * values.at(vertices.z);
}

Model Model::Where(const std::function<bool(const Vertex&)>& keep) const {
    std::vector<glm::ivec3> kept;
    std::ranges::copy_if(triangles, std::back_inserter(kept), [&](glm::ivec3 t) { return keep(vertices[t.x]); });
    return Subset(*this, kept);
}

// Joins the corners of each triangle into one set (union-find) by vertex index. The copies along a
// texture seam are different indices, so the mesh falls apart there even though its surface is
// continuous.
std::vector<Model> Model::Islands() const {
    std::vector<int> leaders(vertices.size());
    std::iota(leaders.begin(), leaders.end(), 0);
    const auto leader = [&](int vertex) {
        // Each step also points the vertex at its grandparent, which keeps later searches short.
        while (leaders[vertex] != vertex)
            vertex = leaders[vertex] = leaders[leaders[vertex]];
        return vertex;
    };
    for (const glm::ivec3 triangle : triangles) {
        leaders[leader(triangle.y)] = leader(triangle.x);
        leaders[leader(triangle.z)] = leader(triangle.x);
    }
    std::map<int, std::vector<glm::ivec3>> groups;
    for (const glm::ivec3 triangle : triangles)
        groups[leader(triangle.x)].push_back(triangle);
    std::vector<Model> islands;
    for (const auto& [first, group] : groups)
        islands.push_back(Subset(*this, group));
    // Stable, so islands of equal size keep the order of their leaders and the result is the same
    // on each run.
    std::ranges::stable_sort(islands, std::greater(), [](const Model& island) { return island.triangles.size(); });
    return islands;
}

// If weld numbers of the two models coincide, a later ComputeNormals smooths across those vertices
// as if they were one point.
void Model::Append(const Model& other) {
    const int first = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (const glm::ivec3 triangle : other.triangles)
        triangles.push_back(triangle + first);
}

void Model::ComputeNormals() {
    // Indexed by weld, so the model needs at least one vertex and no weld may be negative.
    std::vector<glm::vec3> sums(std::ranges::max_element(vertices, {}, &Vertex::weld)->weld + 1, glm::vec3(0));
    for (const glm::ivec3 triangle : triangles) {
        for (int corner = 0; corner < 3; ++corner) {
            const Vertex& vertex = vertices[triangle[corner]];
            const glm::vec3 a = vertices[triangle[(corner + 1) % 3]].position - vertex.position;
            const glm::vec3 b = vertices[triangle[(corner + 2) % 3]].position - vertex.position;
            const glm::vec3 normal = glm::cross(a, b);
            // Weighting by the corner's angle makes the result independent of how quads were split.
            if (const float area = glm::length(normal); area > 0)
                sums[vertex.weld] += normal * (engine::Atan2(area, glm::dot(a, b)) / area);
        }
    }
    for (Vertex& vertex : vertices) {
        const glm::vec3 sum = sums[vertex.weld];
        vertex.normal = glm::length(sum) > 0 ? glm::normalize(sum) : glm::vec3(0, 1, 0);
    }
}

void Model::ComputeTangents() {
    std::vector<glm::vec3> alongU(vertices.size(), glm::vec3(0));
    std::vector<glm::vec3> alongV = alongU;
    for (const glm::ivec3 triangle : triangles) {
        const Vertex& first = vertices[triangle.x];
        const glm::vec3 a = vertices[triangle.y].position - first.position;
        const glm::vec3 b = vertices[triangle.z].position - first.position;
        const glm::vec2 s = vertices[triangle.y].uv - first.uv;
        const glm::vec2 t = vertices[triangle.z].uv - first.uv;
        // Only the sign of the layout's area is used, not its size. Mirrored triangles thus still
        // point along growing u and v, larger triangles weigh more, and nothing is divided by an
        // area that may be 0.
        const float sign = glm::sign(Cross(s, t));
        for (int corner = 0; corner < 3; ++corner) {
            alongU[triangle[corner]] += sign * (a * t.y - b * s.y);
            alongV[triangle[corner]] += sign * (b * s.x - a * t.x);
        }
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3 normal = vertices[i].normal;
        glm::vec3 tangent = alongU[i] - normal * glm::dot(normal, alongU[i]);
        // With no usable direction along u, any direction at right angles to the normal will do.
        // The axis is chosen not to lie near the normal, as their cross product would then vanish.
        if (glm::length(tangent) < 1e-12f)
            tangent = glm::cross(normal, std::abs(normal.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
        // The sign in w tells whether v runs along cross(normal, tangent) or against it, as it
        // does where the layout is mirrored.
        const float handedness = glm::dot(glm::cross(normal, tangent), alongV[i]) < 0 ? -1.0f : 1.0f;
        vertices[i].tangent = glm::vec4(glm::normalize(tangent), handedness);
    }
}

std::vector<glm::vec3> Model::Rim() const {
    std::map<std::pair<int, int>, std::pair<glm::vec3, glm::vec3>> open;
    for (const glm::ivec3 triangle : triangles) {
        for (int corner = 0; corner < 3; ++corner) {
            const Vertex& from = vertices[triangle[corner]];
            const Vertex& to = vertices[triangle[(corner + 1) % 3]];
            // Neighbours wound alike run along their common edge in opposite directions, so the
            // second one cancels what the first one stored. What remains has a triangle on one
            // side only. Keys are welds, so a texture seam is no rim.
            if (open.erase({to.weld, from.weld}) == 0)
                open[{from.weld, to.weld}] = {from.position, to.position};
        }
    }
    std::vector<glm::vec3> rim;
    // The end at 1 is left out because the next edge along the rim starts there.
    for (const auto& [welds, ends] : open)
        for (const float t : {0.0f, 0.25f, 0.5f, 0.75f})
            rim.push_back(glm::mix(ends.first, ends.second, t));
    return rim;
}

glm::vec3 Model::Centre() const {
    glm::vec3 sum(0);
    for (const Vertex& vertex : vertices)
        sum += vertex.position;
    return sum / static_cast<float>(vertices.size());
}

UvRect Model::UvBounds() const {
    glm::vec2 low = vertices.at(0).uv;
    glm::vec2 high = low;
    for (const Vertex& vertex : vertices) {
        low = glm::min(low, vertex.uv);
        high = glm::max(high, vertex.uv);
    }
    return {low, high - low};
}

// Compares squared distances to vertices, not to the surface between them. The reference points
// into this model and lasts only as long as its vertices stay in place.
const Vertex& Model::Nearest(glm::vec3 point) const {
    return *std::ranges::min_element(
        vertices, {}, [&](const Vertex& vertex) { return glm::dot(vertex.position - point, vertex.position - point); });
}

// The bounds are taken once, before any uv moves, and must have an extent along both axes. With u
// from 0.2 to 0.6 and a target from 0.5 to 1, u = 0.3 becomes 0.5 + 0.1 / 0.4 * 0.5 = 0.625.
void Model::FitUvs(UvRect target) {
    const UvRect bounds = UvBounds();
    for (Vertex& vertex : vertices)
        vertex.uv = target.origin + (vertex.uv - bounds.origin) / bounds.size * target.size;
}

Picture Model::Bake(glm::ivec2 size, const std::function<glm::vec4(const SurfacePoint&)>& paint, UvRect window) const {
    Picture picture(size);
    std::vector<bool> painted(picture.pixels().size());
    const auto pixelOf = [&](int vertex) {
        // Subtracting a half puts pixel centres on whole numbers: in a picture 4 wide over the
        // full layout, u = 0.125 becomes 0, the centre of the first pixel.
        return (vertices[vertex].uv - window.origin) / window.size * glm::vec2(size) - 0.5f;
    };
    for (const glm::ivec3 triangle : triangles) {
        const glm::vec2 a = pixelOf(triangle.x);
        const glm::vec2 b = pixelOf(triangle.y);
        const glm::vec2 c = pixelOf(triangle.z);
        const float area = Cross(b - a, c - a);
        if (area == 0)
            continue;
        const glm::ivec2 low = glm::max(glm::ivec2(glm::ceil(glm::min(a, glm::min(b, c)))), 0);
        const glm::ivec2 high = glm::min(glm::ivec2(glm::floor(glm::max(a, glm::max(b, c)))), size - 1);
        for (int y = low.y; y <= high.y; ++y) {
            for (int x = low.x; x <= high.x; ++x) {
                const glm::vec2 p(x, y);
                // Each share is the area opposite its corner over the whole. For corners (0, 0),
                // (4, 0) and (0, 4), the pixel (1, 1) gets 8, 4 and 4 of 16, so 0.5, 0.25 and
                // 0.25. Dividing by the signed area makes them positive for either winding.
                const glm::vec3 shares =
                    glm::vec3(Cross(b - p, c - p), Cross(c - p, a - p), Cross(a - p, b - p)) / area;
                // The small tolerance keeps rounding from leaving gaps between neighbours. A pixel
                // that two triangles claim keeps the later one's colour.
                if (std::min({shares.x, shares.y, shares.z}) < -1e-4f)
                    continue;
                picture.At(x, y) = paint({triangle, shares});
                painted[static_cast<size_t>(y) * size.x + x] = true;
            }
        }
    }
    picture.FillFrom(std::move(painted));
    return picture;
}

Model Subdivided(const Model& model) {
    // By the welds at its ends: the corners that lie opposite an edge. One on a rim, two elsewhere.
    std::map<std::pair<int, int>, std::vector<glm::vec3>> wings;
    std::map<int, glm::vec3> points;
    for (const glm::ivec3 triangle : model.triangles) {
        for (int corner = 0; corner < 3; ++corner) {
            const Vertex& from = model.vertices[triangle[corner]];
            wings[std::minmax(from.weld, model.vertices[triangle[(corner + 1) % 3]].weld)].push_back(
                model.vertices[triangle[(corner + 2) % 3]].position);
            points[from.weld] = from.position;
        }
    }
    // Sums of neighbours, with their number in w.
    std::map<int, glm::vec4> ring;
    std::map<int, glm::vec4> alongRim;
    // Each welded edge is visited once, so a neighbour counts once even where a seam doubles the
    // vertices. Rim edges are summed apart from the rest.
    for (const auto& [ends, opposite] : wings) {
        auto& sums = opposite.size() == 1 ? alongRim : ring;
        sums.try_emplace(ends.first, 0.0f).first->second += glm::vec4(points[ends.second], 1);
        sums.try_emplace(ends.second, 0.0f).first->second += glm::vec4(points[ends.first], 1);
    }

    Model finer{model.vertices, {}};
    for (Vertex& vertex : finer.vertices) {
        // A point on the rim follows its rim neighbours alone, so the surface inside does not pull
        // the border inwards. Each vertex must belong to a triangle, or `at` throws.
        const bool onRim = alongRim.contains(vertex.weld);
        const glm::vec4 sum = (onRim ? alongRim : ring).at(vertex.weld);
        vertex.position = glm::mix(vertex.position, glm::vec3(sum) / sum.w, onRim ? 0.25f : 0.375f);
    }
    std::map<std::pair<int, int>, int> middles;
    // Looked up by index, so an edge on a seam gets one middle for each side, each with its own
    // uv. Positions come from `model`, as those in `finer` have already moved.
    const auto middle = [&](int from, int to) {
        const auto [known, isNew] = middles.try_emplace(std::minmax(from, to), static_cast<int>(finer.vertices.size()));
        if (isNew) {
            Vertex vertex = Halfway(model.vertices[from], model.vertices[to]);
            const auto edge = wings.find(std::minmax(model.vertices[from].weld, model.vertices[to].weld));
            if (const auto& opposite = edge->second; opposite.size() == 2)
                vertex.position = 0.75f * vertex.position + 0.125f * (opposite[0] + opposite[1]);
            // Numbered after the largest existing weld by the edge's place in `wings`, so both
            // sides of a seam agree. With 9 as the largest weld, the third edge gets 9 + 1 + 2 =
            // 12.
            vertex.weld = points.rbegin()->first + 1 + static_cast<int>(std::distance(wings.begin(), edge));
            finer.vertices.push_back(vertex);
        }
        return known->second;
    };
    for (const glm::ivec3 t : model.triangles) {
        const glm::ivec3 m{middle(t.x, t.y), middle(t.y, t.z), middle(t.z, t.x)};
        // Three corner triangles and the middle one, all wound like the original.
        finer.triangles.insert(finer.triangles.end(), {{t.x, m.x, m.z}, {t.y, m.y, m.x}, {t.z, m.z, m.y}, m});
    }
    finer.ComputeNormals();
    return finer;
}

Model WithTangents(Model model) {
    model.ComputeTangents();
    return model;
}

float Interpolate(const std::vector<float>& values, const SurfacePoint& point) {
    return glm::dot(point.shares, glm::vec3(values[point.corners.x], values[point.corners.y], values[point.corners.z]));
}

// With no points the result is a huge number, not an error, so a test for being near simply fails.
float DistanceToNearest(const std::vector<glm::vec3>& points, glm::vec3 point) {
    float nearest = std::numeric_limits<float>::max();
    for (const glm::vec3 other : points)
        nearest = std::min(nearest, glm::dot(other - point, other - point));
    return std::sqrt(nearest);
}

Model Sheet(glm::ivec2 cells, const std::function<Vertex(glm::vec2)>& place) {
    Model sheet;
    for (int y = 0; y <= cells.y; ++y) {
        for (int x = 0; x <= cells.x; ++x) {
            const glm::vec2 uv = glm::vec2(x, y) / glm::vec2(cells);
            const int here = static_cast<int>(sheet.vertices.size());
            Vertex& vertex = sheet.vertices.emplace_back(place(uv));
            vertex.uv = uv;
            vertex.weld = here;
            const int above = here + cells.x + 1;
            // For 2 by 1 cells, the first quad gives {0, 3, 4} and {0, 4, 1}. The last row and
            // column only close the quads before them.
            if (x < cells.x && y < cells.y)
                sheet.triangles.insert(sheet.triangles.end(), {{here, above, above + 1}, {here, above + 1, here + 1}});
        }
    }
    sheet.ComputeNormals();
    return sheet;
}

} // namespace Sample
