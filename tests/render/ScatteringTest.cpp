#include "engine/graphics/Screen.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightSSSRuntimeGenerator.h"
#include "render/RenderLayers.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;
using Kernel = CustomLightSSSRuntimeGenerator::Kernel;

constexpr const char* kGenerating = "_KEYWORD_CUSTOM_SSS_RUNTIME_GENERATING_RENDERING";
constexpr const char* kFetch = "_KEYWORD_CUSTOM_SSS_RUNTIME_FETCH_RENDERING";

Vec3 ChannelSums(const Kernel& kernel) {
    Vec3 sum(0);
    for (const Vec4& entry : kernel)
        sum += Vec3(entry);
    return sum;
}

using ScatteringKernelTest = EngineTest;

TEST_F(ScatteringKernelTest, FollowsTheSkinProfileAndSumsToOne) {
    using Column = CustomLightSSSRuntimeGenerator::ProfileColumn;
    const Column variances{0.0064f, 0.0484f, 0.187f, 0.567f, 1.99f, 7.41f};
    EXPECT_FLOAT_EQ(CustomLightSSSRuntimeGenerator::calculateGaussianSum({1, 2, 0, 0, 0, 3}, variances, 0), 6);
    EXPECT_FLOAT_EQ(CustomLightSSSRuntimeGenerator::calculateGaussianSum({0, 0, 0, 0, 0, 2}, variances, 0.5f),
                    2 * std::exp(-0.25f / 7.41f));

    const auto generator = Node::Create()->AddComponent<CustomLightSSSRuntimeGenerator>();
    EXPECT_EQ(generator->peekGaussianKernelSize(), 1);
    generator->calculateGaussianKernel();
    EXPECT_EQ(generator->peekGaussianKernelSize(), 17);
    const Kernel& wide = generator->peekGaussianKernel();
    EXPECT_NEAR(wide[8].x, 0.2009f, 1e-4f);
    EXPECT_NEAR(wide[8].y, 0.7004f, 1e-4f);
    EXPECT_NEAR(wide[8].z, 0.8972f, 1e-4f);
    EXPECT_EQ(generator->peekGaussianKernelNarrow(), wide);

    // Wide and narrow ranges, each worked out from its own.
    for (const auto& [wideRange, narrowRange] : {std::pair(1.0f, 0.0f), std::pair(0.0f, 2.5f)}) {
        generator->m_kernel_range = wideRange;
        generator->m_kernel_range_narrow = narrowRange;
        generator->calculateGaussianKernel();
        for (const Kernel* kernel : {&generator->peekGaussianKernel(), &generator->peekGaussianKernelNarrow()}) {
            EXPECT_NEAR(glm::length(ChannelSums(*kernel) - Vec3(1)), 0, 1e-5f) << wideRange;
            for (int i = 0; i < 17; ++i) {
                EXPECT_FLOAT_EQ(kernel->at(i).w, -1 + 0.125f * static_cast<float>(i));
                EXPECT_NEAR(glm::length(Vec3(kernel->at(i)) - Vec3(kernel->at(16 - i))), 0, 1e-6f);
            }
        }
        const Kernel& flat = wideRange == 0 ? generator->peekGaussianKernel() : generator->peekGaussianKernelNarrow();
        for (const Vec4& entry : flat)
            EXPECT_NEAR(glm::length(Vec3(entry) - Vec3(1.0f / 17)), 0, 1e-6f);
    }
}

/// A wall of skin, close up, with a small disc of light on it.
class ScatteringTest : public RenderTest {
protected:
    ScatteringTest() {
        engine::Screen::Resize(64, 64);
        LookFrom({0, 0, -0.35f});
        Add<CustomLightGPassGenerator>();
        // Wide enough to be measured at this size.
        scattering = Add<CustomLightSSSRuntimeGenerator>([](auto& pass) { pass.m_distance = 30; });
        skin = Show(MakeQuad(), MakeMaterial("Corvanta/Avatar/Skin"), Vec3(0), Vec3(0.2f))->node();
        skin->setLayer(RenderLayers::kSubsurface);
        AddLight<CustomLightSpot>({0, 0, -0.5f}, [](CustomLightSpot& spot) {
            spot.m_angle_center = spot.m_angle_inner = 2.3f;
            spot.m_angle_outer = 2.4f;
        });
    }

    /// Linear light at a point on the wall.
    Vec3 LightAt(float x) { return RenderTest::LightAt(Draw(), {x, 0, 0}); }

    Handle<CustomLightSSSRuntimeGenerator> scattering;
    Handle<Node> skin;
};

TEST_F(ScatteringTest, LightSpreadsUnderTheSkinRedFarthest) {
    // The disc of light ends 10 mm from its centre; beyond that light arrives only under the skin.
    scattering->m_doSSS = false;
    const Vec3 direct = LightAt(0.014f);
    scattering->m_doSSS = true;
    const Vec3 scattered = LightAt(0.014f);
    EXPECT_LT(direct.r, 0.002f);
    EXPECT_GT(scattered.r, 0.01f);
    EXPECT_GT(scattered.r, 3 * scattered.b);
    EXPECT_GT(scattered.r, LightAt(0.024f).r);
    EXPECT_TRUE(globals().IsKeywordEnabled(kFetch));
    EXPECT_FALSE(globals().IsKeywordEnabled(kGenerating));
}

TEST_F(ScatteringTest, SkinElsewhereAndWhatDoesNotScatterKeepTheirOwnLight) {
    const auto unchanged = [&](const char* what) {
        scattering->m_doSSS = false;
        const Picture before = Draw();
        scattering->m_doSSS = true;
        const Picture after = Draw();
        for (std::size_t i = 0; i < before.pixels.size(); ++i)
            ASSERT_TRUE(Near(before.pixels[i], after.pixels[i], 1.5f / 255)) << what << ' ' << i;
    };
    skin->setLayer(RenderLayers::kDefault);
    unchanged("skin on another layer");
    skin->setLayer(RenderLayers::kSubsurface);
    skin->GetComponent<engine::MeshRenderer>()->setSharedMaterial(Lit());
    unchanged("a plain material on the skin's layer");
}

TEST_F(ScatteringTest, TheSkinsOutlineGetsNoHalo) {
    // A small patch of evenly lit skin before a dark wall behind it.
    skin->setLocalScale(Vec3(0.02f));
    Show(MakeQuad(), Lit(Color(0.2f, 0.2f, 0.2f, 1)), {0, 0, 0.05f}, Vec3(1));
    Node::FindComponentInScene<CustomLightSpot>()->node()->SetActive(false);
    AddLight<CustomLightDirectional>({0, 0, -1});
    scattering->m_doSSS = false;
    const Picture before = Draw();
    scattering->m_doSSS = true;
    const Picture after = Draw();
    for (std::size_t i = 0; i < before.pixels.size(); ++i)
        ASSERT_TRUE(Near(before.pixels[i], after.pixels[i], 2.5f / 255)) << i;
}

TEST_F(ScatteringTest, OffDisabledOrDestroyedItLeavesBothKeywordsOff) {
    const auto keywordsOff = [] {
        return !globals().IsKeywordEnabled(kGenerating) && !globals().IsKeywordEnabled(kFetch);
    };
    Frame();
    scattering->m_doSSS = false;
    Frame();
    EXPECT_TRUE(keywordsOff());
    EXPECT_FALSE(scattering->peekScatteredTexture());
    scattering->m_doSSS = true;
    Frame();
    scattering->setEnabled(false);
    EXPECT_TRUE(keywordsOff());
    scattering->setEnabled(true);
    Frame();
    EXPECT_FALSE(keywordsOff());
    engine::DestroyImmediate(scattering->node());
    EXPECT_TRUE(keywordsOff());
    Frame();
    EXPECT_TRUE(keywordsOff());
}

} // namespace
