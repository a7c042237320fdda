/*
 * Pins down the conventions of the rotation helpers, curves, random numbers and name hash with
 * values that can mostly be worked out by hand.
 */
#include "engine/base/NameHash.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Random.h"
#include "tests/support/Near.h"

#include <set>

namespace engine {
namespace {

using test::Near;

TEST(MathTest, EulerAnglesTurnAboutZThenXThenY) {
    // Right goes up (z), then forward (x), then right again (y).
    EXPECT_TRUE(Near(Euler(90, 90, 90) * kRight, kRight));
    EXPECT_TRUE(Near(Euler(90, 0, 0) * kForward, -kUp));
    // A negative angle comes back as its positive equal, -20 as 340.
    EXPECT_TRUE(Near(EulerAngles(Euler(-20, 200, 45)), {340, 200, 45}, 1e-3f));
    // At 90 about x the y and z turns share an axis, so the split between them is ambiguous; the
    // result puts it all in y.
    EXPECT_TRUE(Near(EulerAngles(Euler(90, 30, 0)), {90, 30, 0}, 1e-2f));
}

TEST(MathTest, DegenerateDirectionsGiveUsableResults) {
    EXPECT_EQ(Normalize(Vec3(0)), Vec3(0));
    EXPECT_EQ(FromToRotation(Vec3(0), kUp), kNoRotation);
    EXPECT_EQ(LookRotation(Vec3(0)), kNoRotation);
    EXPECT_TRUE(Near(FromToRotation(kRight, -kRight) * kRight, -kRight));
    EXPECT_TRUE(Near(LookRotation(kUp) * kForward, kUp));
    EXPECT_TRUE(Near(LookRotation(kRight) * kUp, kUp));
}

TEST(MathTest, RotationsInterpolateTheShorterWay) {
    // A negated quaternion is the same turn; blending the raw values without a sign change would
    // go the long way round.
    EXPECT_NEAR(Angle(Lerp(Euler(0, 10, 0), -Euler(0, 30, 0), 0.5f), Euler(0, 20, 0)), 0, 1e-3f);
}

TEST(AnimationCurveTest, SegmentsAreHermiteAndEndsFollowTheWrapModes) {
    // t^3 on [0, 2].
    AnimationCurve curve({{2, 8, 12, 12}, {0, 0, 0, 0}});
    // Keys are time, value and two slopes, given out of order here; at 2 the slope 3t^2 is 12.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), 3.375f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.5f), 8);
    curve.postWrapMode = WrapMode::Loop;
    curve.preWrapMode = WrapMode::PingPong;
    // Loop takes 2.5 to 0.5; ping-pong mirrors -1.5 to 1.5.
    EXPECT_FLOAT_EQ(curve.Evaluate(2.5f), 0.125f);
    EXPECT_FLOAT_EQ(curve.Evaluate(-1.5f), 3.375f);
    EXPECT_EQ(AnimationCurve().Evaluate(1), 0);
    // An infinite slope makes a step that holds 1 until the next key.
    EXPECT_EQ(AnimationCurve({{0, 1, 0, INFINITY}, {1, 5}}).Evaluate(0.9f), 1);
}

TEST(RandomTest, SeedRepeatsAndIntegerRangeLeavesOutItsEnd) {
    Random::Seed(7);
    const float first = Random::value();
    std::set<int> drawn;
    for (int i = 0; i < 200; ++i)
        drawn.insert(Random::Range(-1, 2));
    EXPECT_EQ(drawn, (std::set{-1, 0, 1}));
    Random::Seed(7);
    EXPECT_EQ(Random::value(), first);
}

TEST(NameHashTest, IsTheStandardCrc32) {
    EXPECT_EQ(static_cast<std::uint32_t>(NameHash("123456789")), 0xCBF43926u);
    // Bytes above 0x7f hash as themselves, whether char is signed or not.
    EXPECT_EQ(static_cast<std::uint32_t>(NameHash("\xc3\xbc"
                                                  "ber Kn\xf6"
                                                  "chel")),
              0x46B779EDu);
}

} // namespace
} // namespace engine
