#pragma once

#include "tools/content/art/Picture.h"

#include <glm/glm.hpp>

#include <functional>
#include <map>
#include <vector>

namespace Sample {

/// Share of each bone, by bone index.
using Weights = std::map<int, float>;

/// Ties a vertex to three vertices of the source figure, whose shapes it then follows.
struct Anchor {
    glm::ivec3 vertices{0};
    glm::vec3 shares{1, 0, 0};

    glm::vec3 Blend(const std::vector<glm::vec3>& values) const;
};

struct Vertex {
    glm::vec3 position{0};
    glm::vec3 normal{0};
    glm::vec4 tangent{1, 0, 0, 1};
    glm::vec2 uv{0};
    glm::vec2 artUv{0}; ///< Where the vertex lies in the source art's texture.
    int weld = 0;       ///< Shared by the copies that a texture seam makes of one point.
    Anchor anchor;
    Weights weights;
};

/// A point on a model's surface.
struct SurfacePoint {
    glm::ivec3 corners{0};
    glm::vec3 shares{0};
};

/// A rectangle of a texture layout.
struct UvRect {
    glm::vec2 origin{0};
    glm::vec2 size{1};
};

/// A skinned triangle mesh in the module's space: metres, left-handed, facing +z.
struct Model {
    std::vector<Vertex> vertices;
    std::vector<glm::ivec3> triangles;

    /// The triangles whose first corner passes `keep`, with only the vertices that they use.
    Model Where(const std::function<bool(const Vertex&)>& keep) const;

    /// The pieces of the texture layout, largest first.
    std::vector<Model> Islands() const;

    /// Adds another model's triangles; weld numbers are taken as they are.
    void Append(const Model& other);

    /// Smooth across texture seams.
    void ComputeNormals();
    void ComputeTangents();

    /// The positions along the open edges, a few millimetres apart.
    std::vector<glm::vec3> Rim() const;

    glm::vec3 Centre() const;
    UvRect UvBounds() const;
    const Vertex& Nearest(glm::vec3 point) const;

    /// Moves the layout so that it fills `target`.
    void FitUvs(UvRect target);

    template <typename T>
    T At(const SurfacePoint& point, T Vertex::*member) const {
        return point.shares.x * (vertices[point.corners.x].*member) +
               point.shares.y * (vertices[point.corners.y].*member) +
               point.shares.z * (vertices[point.corners.z].*member);
    }

    /// Paints the part `window` of the layout; what no triangle covers takes the nearest painted colour.
    Picture Bake(glm::ivec2 size, const std::function<glm::vec4(const SurfacePoint&)>& paint, UvRect window = {}) const;
};

Model WithTangents(Model model);

/// Four triangles for each, with the corners rounded off (Loop's scheme).
Model Subdivided(const Model& model);

/// A value given for each vertex, at a point between them.
float Interpolate(const std::vector<float>& values, const SurfacePoint& point);

float DistanceToNearest(const std::vector<glm::vec3>& points, glm::vec3 point);

/// A sheet of `cells` quads over the unit square of texture space; `place` makes the vertex of each uv.
/// It faces the side from which u runs to the right and v upwards.
Model Sheet(glm::ivec2 cells, const std::function<Vertex(glm::vec2)>& place);

} // namespace Sample
