#include "tools/content/art/Simplify.h"

#include "tools/content/art/Strands.h"

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include <map>

namespace {

using Sample::Model;
using Sample::Vertex;

constexpr float kRadius = 0.1f;

/// A sphere laid out as one sheet: its seam and its poles are copies of one point, welded.
Model Sphere(glm::ivec2 cells) {
    Model sphere = Sample::Sheet(cells, [](glm::vec2 uv) {
        const float around = glm::two_pi<float>() * uv.x, down = glm::pi<float>() * uv.y;
        Vertex vertex;
        vertex.position =
            kRadius * glm::vec3(std::sin(down) * std::sin(around), std::cos(down), std::sin(down) * std::cos(around));
        vertex.weights = {{0, 1 - uv.y}, {1, uv.y}};
        return vertex;
    });
    const int row = cells.x + 1;
    for (int y = 0; y <= cells.y; ++y)
        for (int x = 0; x <= cells.x; ++x)
            sphere.vertices[y * row + x].weld = y == 0 ? 0 : y == cells.y ? y * row : y * row + x % cells.x;
    return sphere;
}

/// How often each directed edge is used.
std::map<std::pair<int, int>, int> DirectedEdges(const Model& model) {
    std::map<std::pair<int, int>, int> uses;
    for (const glm::ivec3 t : model.triangles)
        for (int corner = 0; corner < 3; ++corner)
            ++uses[{t[corner], t[(corner + 1) % 3]}];
    return uses;
}

TEST(Simplify, AClosedSurfaceStaysClosedNearItsShapeWithItsVerticesWeights) {
    const Model sphere = Sphere({64, 32});
    const Model simple = Sample::Simplified(sphere, 300);

    EXPECT_LE(simple.triangles.size(), 300u);
    EXPECT_GE(simple.triangles.size(), 290u);
    // Closed and consistently wound: every edge once each way, so seams and poles were joined.
    const auto edges = DirectedEdges(simple);
    for (const auto& [edge, uses] : edges) {
        EXPECT_EQ(uses, 1);
        EXPECT_TRUE(edges.contains({edge.second, edge.first}));
    }
    // 300 triangles over a 10 cm ball have edges of about 3 cm, whose middles sag 1.6 mm below it where they are even.
    const float sag = Sample::FarthestDistance(sphere, simple);
    EXPECT_LT(sag, 0.005f);
    // Outward everywhere.
    for (const glm::ivec3 t : simple.triangles) {
        const glm::vec3 a = simple.vertices[t.x].position, b = simple.vertices[t.y].position,
                        c = simple.vertices[t.z].position;
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), a + b + c), 0);
    }
    // Each vertex is one of the original ones, with its weights.
    for (const Vertex& vertex : simple.vertices) {
        const Vertex& original = sphere.Nearest(vertex.position);
        EXPECT_EQ(original.position, vertex.position);
        EXPECT_EQ(original.weights, vertex.weights);
    }

    // Moved out, it holds the ball inside it, to within a tenth of the sag, and stands off it by no more than the sag.
    Model enclosing = simple;
    Sample::Enclose(enclosing, sphere, 0.04f);
    const Sample::SkinDepth surface(enclosing);
    for (const Vertex& vertex : sphere.vertices)
        EXPECT_GT(surface.Depth(vertex.position), -0.1f * sag);
    for (const Vertex& vertex : enclosing.vertices)
        EXPECT_LE(glm::length(vertex.position), kRadius + sag + 1e-5f);

    const Model again = Sample::Simplified(sphere, 300);
    ASSERT_EQ(again.triangles, simple.triangles);
    ASSERT_EQ(again.vertices.size(), simple.vertices.size());
    for (std::size_t i = 0; i < again.vertices.size(); ++i)
        EXPECT_EQ(again.vertices[i].position, simple.vertices[i].position);
}

TEST(Simplify, AFlatSheetKeepsItsRimAndFlipsNoTriangle) {
    const Model sheet = Sample::Sheet({20, 20}, [](glm::vec2 uv) {
        Vertex vertex;
        vertex.position = glm::vec3(uv, 0);
        return vertex;
    });
    const Model simple = Sample::Simplified(sheet, 20);

    EXPECT_LE(simple.triangles.size(), 20u);
    // The signed areas add up to the square's only if its rim is where it was and no triangle turned over.
    float area = 0;
    for (const glm::ivec3 t : simple.triangles) {
        const glm::vec3 a = simple.vertices[t.x].position, b = simple.vertices[t.y].position,
                        c = simple.vertices[t.z].position;
        const float signedArea = glm::cross(b - a, c - a).z / 2;
        EXPECT_LT(signedArea, 0);
        area += signedArea;
    }
    EXPECT_NEAR(area, -1, 1e-5);
    EXPECT_LT(Sample::FarthestDistance(sheet, simple), 1e-5f);
}

TEST(Simplify, HolesUpToAWidthAreClosedFacingOutAndWiderOnesStayOpen) {
    // A ball open round its top, its rim's bounds some 11 cm from corner to corner, and round its bottom, some 25 cm.
    // The texture seam that runs from pole to pole opens no hole.
    Model ball = Sphere({64, 32});
    std::erase_if(ball.triangles, [&](const glm::ivec3 t) {
        const float low = std::min(
                        {ball.vertices[t.x].position.y, ball.vertices[t.y].position.y, ball.vertices[t.z].position.y}),
                    high = std::max(
                        {ball.vertices[t.x].position.y, ball.vertices[t.y].position.y, ball.vertices[t.z].position.y});
        return low > 0.09f || high < -0.05f;
    });
    const std::size_t vertices = ball.vertices.size(), triangles = ball.triangles.size();
    Sample::FillHoles(ball, 0.16f);

    ASSERT_EQ(ball.vertices.size(), vertices + 1);
    const Vertex& centre = ball.vertices.back();
    EXPECT_NEAR(centre.position.y, kRadius * std::cos(glm::pi<float>() * 4 / 32), 1e-5f) << "in the rim's plane";
    EXPECT_NEAR(centre.position.x, 0, 1e-4f);
    EXPECT_GT(centre.normal.y, 0.9f);
    EXPECT_EQ(centre.weights, ball.vertices.at(ball.triangles.at(triangles).x).weights) << "a rim vertex's";
    for (std::size_t i = triangles; i < ball.triangles.size(); ++i) {
        const glm::ivec3 t = ball.triangles[i];
        const glm::vec3 a = ball.vertices[t.x].position, b = ball.vertices[t.y].position,
                        c = ball.vertices[t.z].position;
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), a + b + c), 0) << "outwards";
    }
    // Only the wide rim is still open: edges between positions that no triangle runs the other way.
    std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> uses;
    const auto at = [&](int v) {
        const glm::vec3 p = glm::round(ball.vertices[v].position * 1e5f);
        return std::tuple(p.x, p.y, p.z);
    };
    for (const glm::ivec3 t : ball.triangles)
        for (int corner = 0; corner < 3; ++corner)
            ++uses[{at(t[corner]), at(t[(corner + 1) % 3])}];
    int open = 0;
    for (const auto& [edge, count] : uses)
        if (!uses.contains({edge.second, edge.first})) {
            ++open;
            EXPECT_LT(std::get<1>(edge.first), -0.04f) << "open only at the bottom";
        }
    EXPECT_EQ(open, 64) << "the bottom rim";
}

} // namespace
