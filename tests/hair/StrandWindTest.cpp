/*
 * Checks the wind for strand hair: first the four vectors that StrandWindVectors makes from a
 * gust, then a HairSimRandomWind taken through its stages by DoUpdate with fixed durations. A wind
 * needs its windConfig before Start, which throws without one. Its vectors take their length from
 * the last breeze-up strength and their w from the frame counter, so the stages and the frame have
 * to be advanced separately.
 */
#include "engine/base/Time.h"
#include "hair/HairSimRandomWind.h"
#include "tests/support/EngineTest.h"

#include <gmock/gmock.h>

namespace {

using namespace HairSim;

// With a Vec4 the distance takes in w as well, so a wrong fourth value fails the match too.
MATCHER_P2(NearVector, expected, tolerance, "") {
    return glm::distance(arg, expected) < tolerance;
}

/// No sleep, breeze-ups of one second, a return to calm of one second, and no forced gust.
RandomWindConfig Gusts() {
    RandomWindConfig config;
    config.m_wind_force = 3;
    config.m_min_breeze_up_duration = config.m_max_breeze_up_duration = 1;
    config.m_min_return_calm_duration = config.m_max_return_calm_duration = 1;
    config.m_min_sleep_duration = config.m_max_sleep_duration = 0;
    config.m_min_interrupt_duration = config.m_max_interrupt_duration = 100;
    return config;
}

std::array<Vec4, 4> Vectors(const HairSimRandomWind& wind, float strength) {
    std::array<Vec4, 4> v;
    wind.CalculateWindForce4(0, strength, v[0], v[1], v[2], v[3]);
    return v;
}

using StrandWindTest = test::EngineTest;

TEST(StrandWindVectorsTest, TheGustIsTurnedFortyDegreesAboutFourAxes) {
    const float c = std::cos(glm::radians(40.0f)), s = std::sin(glm::radians(40.0f));
    // A gust that is not rotated blows along (cos 1, 0, sin 1), the angle being in radians. The
    // first two vectors are that gust turned by +40° and −40° about y, the last two by +40° and
    // −40° about z.
    const float x = std::cos(1.0f), z = std::sin(1.0f);
    const std::array<Vec3, 4> turned{Vec3(x * c + z * s, 0, z * c - x * s), Vec3(x * c - z * s, 0, z * c + x * s),
                                     Vec3(x * c, x * s, z), Vec3(x * c, -x * s, z)};
    const auto vectors = StrandWindVectors(engine::kNoRotation, 2, 7);
    for (int i = 0; i < 4; ++i)
        EXPECT_THAT(vectors[i], NearVector(Vec4(2.0f * turned[i], 7), 1e-5f)) << i;

    // A gust of another direction turns all four with it.
    const Quat quarter = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));
    const auto turnedVectors = StrandWindVectors(quarter, 2, 7);
    for (int i = 0; i < 4; ++i)
        EXPECT_THAT(turnedVectors[i], NearVector(Vec4(quarter * (2.0f * turned[i]), 7), 1e-5f)) << i;
}

TEST_F(StrandWindTest, TheVectorsKeepTheLastBreezeUpThroughTheCalm) {
    HairSimRandomWind wind;
    EXPECT_THROW(wind.Start(), engine::NullReferenceError);
    wind.windConfig = Gusts();
    wind.Start();
    ASSERT_EQ(wind.state(), eWindState::EWS_BreezeUp) << "a sleep of 0 s is skipped";
    for (const Vec4& v : Vectors(wind, 2))
        EXPECT_EQ(Vec3(v), Vec3(0)) << "no strength before the first breeze-up";

    wind.DoUpdate(0.5f);
    wind.DoUpdate(0.5f);
    ASSERT_EQ(wind.state(), eWindState::EWS_ReturnCalm);
    // An update keeps the strength from before it moves the clock, so the last one kept belongs to
    // 0.5 s of 1 s: 3 × sin 45° = 2.1213 and not the full 3.
    const float strength = 3 * std::sin(engine::kPi / 4);
    EXPECT_NEAR(wind.curWindStrength(), strength, 1e-5f);
    const auto atCalm = Vectors(wind, 2);
    for (const Vec4& v : atCalm)
        EXPECT_NEAR(glm::length(Vec3(v)), 2 * strength, 1e-4f);

    wind.DoUpdate(0.5f);
    // The calm leaves the first three values alone; it takes a frame to move the counter in w.
    Frame();
    const auto later = Vectors(wind, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Vec3(later[i]), Vec3(atCalm[i]));
        EXPECT_EQ(later[i].w, float(engine::Time::frameCount()));
    }
    EXPECT_NE(later[0].w, atCalm[0].w) << "the fourth value follows the frame counter";
}

TEST_F(StrandWindTest, AnInactiveWindRunsItsStagesButBlowsNothing) {
    HairSimRandomWind wind;
    wind.windConfig = Gusts();
    int reports = 0;
    wind.callback() = [&](Vec3, float, Vec3) { ++reports; };
    wind.isActive = false;
    wind.Start();
    wind.DoUpdate(0.5f);
    wind.DoUpdate(0.5f);
    EXPECT_EQ(wind.state(), eWindState::EWS_ReturnCalm);
    wind.DoUpdate(0.5f);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(wind.curWindStrength(), 0);

    wind.isActive = true;
    // The calm had 0.5 s left. This update reports once for it, ends it, and enters the breeze-up
    // without a second report.
    wind.DoUpdate(0.5f);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(wind.state(), eWindState::EWS_BreezeUp) << "through a sleep of 0 s";
}

} // namespace
