/*
 * Checks the stand-alone ambient occlusion pass, from its sample directions to the texture it
 * publishes. The kernel test needs no scene. The others share a fixture with a floor, a box and a
 * G pass, and read the global _CustomScreenAO or the pass's own state. A changed setting is
 * followed by Frame() before anything is read, while destroying the pass must clear its keyword
 * with no further frame.
 */
#include "engine/graphics/Screen.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightScreenAOGenerator.h"
#include "render/CustomLightScreenPassGenerator.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;

TEST(ScreenAOKernelTest, IsAFixedHemisphereWhoseShorterKernelsStartTheLongerOne) {
    const std::vector<float> long64 = CustomLightScreenAOGenerator::SampleKernel(64);
    const std::vector<float> short32 = CustomLightScreenAOGenerator::SampleKernel(32);
    // Three floats make one direction: 64 * 3 = 192 and 32 * 3 = 96.
    ASSERT_EQ(long64.size(), 192U);
    ASSERT_EQ(short32.size(), 96U);
    EXPECT_TRUE(std::equal(short32.begin(), short32.end(), long64.begin()));
    EXPECT_EQ(CustomLightScreenAOGenerator::SampleKernel(64), long64);
    Vec3 mean(0);
    for (std::size_t i = 0; i < long64.size(); i += 3) {
        const Vec3 sample(long64[i], long64[i + 1], long64[i + 2]);
        EXPECT_NEAR(glm::length(sample), 1, 1e-5f);
        EXPECT_GE(sample.z, 0);
        mean += sample / 64.0f;
    }
    // Spread over the hemisphere, not bunched to one side.
    EXPECT_LT(glm::length(Vec2(mean)), 0.3f);
}

/// A box standing on a floor, seen from above and in front.
class ScreenAOTest : public RenderTest {
protected:
    ScreenAOTest() {
        engine::Screen::Resize(96, 96);
        LookFrom({0, 1.2f, -1.2f}, {0, 0, 0.1f});
        Add<CustomLightGPassGenerator>();
        ao = Add<CustomLightScreenAOGenerator>([](auto& pass) {
            pass.m_SSAO_do = true;
            pass.m_SSAO_radius = 0.15f;
        });
        ShowFloor(Lit());
        // The box spans y 0 to 0.3 and z 0.05 to 0.35. The probe at z = 0.03 is thus 2 cm from its
        // front face, well inside the 0.15 radius, while (0.35, 0, -0.3) is farther than that from
        // the box.
        Show(MakeCube(), Lit(), {0, 0.15f, 0.2f}, Vec3(0.3f));
    }

    float OcclusionAt(const Vec3& point) { return Seen(ReadPixels(globals().GetTexture("_CustomScreenAO")), point).r; }

    Handle<CustomLightScreenAOGenerator> ao;
};

TEST_F(ScreenAOTest, OcclusionGathersWhereSurfacesMeetAndNowhereElse) {
    Frame();
    ASSERT_TRUE(globals().IsKeywordEnabled("_KEYWORD_CUSTOM_SCREEN_AO"));
    EXPECT_GT(OcclusionAt({0, 0, 0.03f}), 0.15f);
    EXPECT_LT(OcclusionAt({0.35f, 0, -0.3f}), 0.03f);
    EXPECT_LT(OcclusionAt({0, 0.3f, 0.2f}), 0.03f);
    EXPECT_LT(ReadPixels(globals().GetTexture("_CustomScreenAO")).at(48, 95).r, 0.06f);
}

TEST_F(ScreenAOTest, ItsSwitchDecidesAndItReplacesTheScreenPasssOcclusion) {
    const auto pass = Add<CustomLightScreenPassGenerator>();
    Frame();
    // Both passes publish under this name, so the handle shows whose image won.
    EXPECT_EQ(Handle<engine::Texture>(globals().GetTexture("_CustomScreenAO")), ao->peekAOFinalTexture());
    ao->m_SSAO_sample_number = 32;
    Frame();
    EXPECT_EQ(ao->peekSamples().size(), 96U);

    // Off, it blacks out the screen pass's occlusion too, which runs before it.
    ao->m_SSAO_do = false;
    Frame();
    EXPECT_FALSE(globals().IsKeywordEnabled("_KEYWORD_CUSTOM_SCREEN_AO"));
    EXPECT_FALSE(ao->peekAOFinalTexture());
    // Switching off drops the image but keeps the 32 directions.
    EXPECT_EQ(ao->peekSamples().size(), 96U);
    // With the screen pass gone, only ao can set the keyword below.
    engine::DestroyImmediate(pass->node());
    ao->m_SSAO_do = true;
    Frame();
    EXPECT_TRUE(globals().IsKeywordEnabled("_KEYWORD_CUSTOM_SCREEN_AO"));
    engine::DestroyImmediate(ao->node());
    EXPECT_FALSE(globals().IsKeywordEnabled("_KEYWORD_CUSTOM_SCREEN_AO"));
}

} // namespace
