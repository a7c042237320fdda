/*
 * Checks the face part offsets against hand-worked numbers, calling the placement functions
 * directly without a scene.
 */
#include "avatar/parts/FacePlacement.h"

#include <gtest/gtest.h>

using namespace FacePlacement;

TEST(FacePlacement, EyesMoveOutwardsAndForwardsWithTheirSpacing) {
    const std::pair<float, float> forwardByScale[] = {
        {1, 0}, {1.1f, 0.001f}, {1.5f, 0.002f}, {0.9f, -4.8e-4f}, {0.5f, -0.0012f}};
    for (const auto& [scale, forward] : forwardByScale) {
        const Vec3 left = EyePosition({-0.03f, 0.05f, 0.08f}, scale, Side::Left);
        const Vec3 right = EyePosition({0.03f, 0.05f, 0.08f}, scale, Side::Right);
        EXPECT_LT(glm::distance(right, Vec3(0.03f * scale + 0.0005f, 0.05f, 0.08f + forward)), 1e-7f) << scale;
        EXPECT_EQ(left, right * Vec3(-1, 1, 1));
    }
}

TEST(FacePlacement, TeethOnlyRecedeAndTheLowerOnesStayBehind) {
    // The upper teeth give way by 0.02 instead of the 0.05 asked for. The lower ones alone would
    // reach 0.094, so they are drawn back to the upper depth.
    const TeethDepths receding = Teeth({0.1f, 0.095f}, {-0.05f, -0.001f});
    EXPECT_FLOAT_EQ(receding.upper, 0.08f);
    EXPECT_FLOAT_EQ(receding.lower, 0.08f);
    const TeethDepths protruding = Teeth({0.1f, 0.095f}, {0.01f, -0.005f});
    EXPECT_FLOAT_EQ(protruding.upper, 0.1f);
    EXPECT_FLOAT_EQ(protruding.lower, 0.09f);
}
