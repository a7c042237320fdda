/*
 * Compares the grid search for nearby points with the tree search, which serves as the reference.
 * Both return the nearest distance with three blended neighbours; the grid answers only when the
 * nearest point lies within its reach. Random queries around two sheets cover the usual case, and
 * small hand-made sets cover empty slots, far strays and values that are not numbers.
 */
#include "tessil/wardrobe/SampleGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using tessil::PointTree;
using tessil::SampleGrid;

constexpr float kReach = 0.07f;

/// Two bent sheets 3 cm apart, sampled about every 1.5 cm, like a garment over another.
std::vector<glm::vec3> Sheets() {
    std::vector<glm::vec3> points;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-0.003f, 0.003f);
    // The bend depends on x alone and is the same for both depths, so the sheets follow each
    // other. The fixed seed repeats the jitter from run to run.
    for (const float depth : {0.0f, 0.03f}) {
        for (int i = 0; i < 40; ++i) {
            for (int j = 0; j < 60; ++j) {
                const float x = static_cast<float>(i) * 0.015f + jitter(random);
                const float y = static_cast<float>(j) * 0.015f + jitter(random);
                points.emplace_back(x, y, depth + 0.1f * std::sin(x * 3));
            }
        }
    }
    return points;
}

void ExpectSame(const PointTree::Neighbourhood& expected, const std::optional<PointTree::Neighbourhood>& found,
                glm::vec3 query) {
    // Stops the helper before an empty result is dereferenced; the caller's loop goes on.
    ASSERT_TRUE(found) << query.x << " " << query.y << " " << query.z;
    // A slot that no point filled has no weight to speak of, whichever point it names.
    for (int slot = 0; slot < 3; ++slot) {
        if (expected.blend.weights[slot] > 1e-30f) {
            EXPECT_EQ(found->blend.vertices[slot], expected.blend.vertices[slot]) << slot;
        }
    }
    // Weights and distance must match to the last bit, so the grid has to do the same arithmetic
    // as the tree, not merely come close.
    EXPECT_EQ(found->blend.weights, expected.blend.weights);
    EXPECT_EQ(found->distance, expected.distance);
}

TEST(SampleGridTest, FindsWhatTheTreeFindsWithinReachAndNothingBeyond) {
    const std::vector<glm::vec3> points = Sheets();
    const SampleGrid grid(points, kReach);
    const PointTree tree = PointTree::Of(points);

    std::mt19937 random(11);
    // The sheets span about 0.6 by 0.9, so this wider range gives queries beside and between them
    // as well as out of reach.
    std::uniform_real_distribution<float> across(-0.2f, 1.1f), depth(-0.2f, 0.35f);
    int near = 0, far = 0;
    for (int i = 0; i < 4000; ++i) {
        const glm::vec3 query(across(random), across(random), depth(random));
        const PointTree::Neighbourhood expected = tree.Around(query);
        if (expected.distance <= kReach) {
            ++near;
            // Distances between 0.07 and 0.07007 fall into neither branch, because rounding may
            // put them on either side of the reach.
            ExpectSame(expected, grid.Around(query), query);
        } else if (expected.distance > kReach * 1.001f) {
            ++far;
            EXPECT_FALSE(grid.Around(query)) << expected.distance;
        }
    }
    // Both kinds of query were asked often enough to mean something.
    EXPECT_GT(near, 500);
    EXPECT_GT(far, 500);
}

TEST(SampleGridTest, FewOrScatteredPointsAreStillFoundExactly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<glm::vec3> points;
        glm::vec3 query;
    } cases[] = {
        {"one point", {{0.1f, 0.2f, 0.3f}}, {0.12f, 0.2f, 0.3f}},
        {"two points, the third slot empty", {{0, 0, 0}, {0.05f, 0, 0}}, {0.01f, 0, 0}},
        // The second and third nearest lie beyond the reach, which only bounds the nearest.
        {"neighbours beyond the reach", {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.6f, 0}, {0, 0, 0.9f}}, {0.02f, 0.01f, 0}},
        {"a stray point a kilometre away",
         {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}, {1000, 0, 0}},
         {0.004f, 0.003f, 0}},
        {"points at the ends of the floats",
         {{-3e38f, 0, 0}, {0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}, {3e38f, 0, 3e38f}},
         {0.004f, 0.003f, 0}},
        {"a point that is no number", {{nan, 0, 0}, {0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}}, {0.002f, 0.001f, 0}},
        {"on a point", {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}}, {0.01f, 0, 0}},
    };
    for (const auto& c : cases) {
        // The tree answers for each set first, so even a stray point, an extreme coordinate or a
        // NaN must leave the grid's choice of neighbours unchanged.
        SCOPED_TRACE(c.what);
        ExpectSame(PointTree::Of(c.points).Around(c.query), SampleGrid(c.points, kReach).Around(c.query), c.query);
    }
}

TEST(SampleGridTest, QueriesThatAreNoNumberOrFarOutsideFindNothing) {
    const std::vector<glm::vec3> points{{0, 0, 0}, {0.01f, 0, 0}};
    const SampleGrid grid(points, kReach);
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    // The last query is finite, but -1e30 is far beyond what an integer cell index could hold.
    for (const glm::vec3 query : {glm::vec3(nan, 0, 0), glm::vec3(0, infinity, 0), glm::vec3(0, 0, -1e30f)})
        EXPECT_FALSE(grid.Around(query));
    // A NaN point is tolerated among usable ones, as above, but a set with no other point is
    // refused.
    EXPECT_THROW(SampleGrid(std::vector<glm::vec3>{{nan, 0, 0}}, kReach), std::exception);
}

} // namespace
