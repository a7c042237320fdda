#include "engine/graphics/Screen.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightSSSRuntimeGenerator.h"
#include "render/RenderLayers.h"
#include "tests/render/RenderTest.h"

#include <glm/gtc/color_space.hpp>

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

TEST_F(ScatteringTest, EvenlyLitSkinStaysEvenAndItsOutlineGetsNoHalo) {
    // A small patch of skin before a dark wall behind it, facing the view or turned far from it: a flat receiver
    // under even light has the same light at every tap, so the blur leaves each of its pixels as it was.
    Show(MakeQuad(), Lit(Color(0.2f, 0.2f, 0.2f, 1)), {0, 0, 0.05f}, Vec3(1));
    Node::FindComponentInScene<CustomLightSpot>()->node()->SetActive(false);
    AddLight<CustomLightDirectional>({0, 0, -1});
    for (const auto& [turn, size] : {std::pair(0.0f, 0.02f), std::pair(60.0f, 0.08f)}) {
        skin->setLocalScale(Vec3(size));
        skin->setEulerAngles({0, turn, 0});
        scattering->m_doSSS = false;
        const Picture before = Draw();
        scattering->m_doSSS = true;
        const Picture after = Draw();
        for (std::size_t i = 0; i < before.pixels.size(); ++i)
            ASSERT_TRUE(Near(before.pixels[i], after.pixels[i], 2.5f / 255)) << "turned by " << turn << ", " << i;
    }
}

TEST_F(ScatteringTest, LightDoesNotCrossAStepInDepth) {
    // Lit skin that ends at x = 0 a centimetre before unlit skin, like a jaw before the neck under it. The spot's
    // cone ends at that edge, so the far skin beside it gets no light of its own.
    Node::FindComponentInScene<CustomLightSpot>()->node()->SetActive(false);
    AddLight<CustomLightSpot>({-0.1f, 0, -0.5f}, [](CustomLightSpot& spot) {
        spot.node()->LookAt({-0.1f, 0, 0});
        spot.m_angle_center = spot.m_angle_inner = 22.2f;
        spot.m_angle_outer = 22.6f;
    });
    skin->setLocalScale({0.1f, 0.2f, 1});
    skin->setPosition({-0.05f, 0, 0});
    const Handle<Node> far = Show(MakeQuad(), MakeMaterial("Corvanta/Avatar/Skin"), {0, 0, 0.01f}, Vec3(0.2f))->node();
    far->setLayer(RenderLayers::kSubsurface);
    scattering->m_doSSS = false;
    const Picture before = Draw();
    scattering->m_doSSS = true;
    const Picture after = Draw();
    const glm::ivec2 edge = camera->WorldToScreenPoint(Vec3(0));
    ASSERT_GT(before.at(edge.x - 3, edge.y).r, 0.2f) << "the near skin is lit";
    for (int y = edge.y - 8; y <= edge.y + 8; ++y)
        for (int dx = -6; dx <= 6; ++dx) {
            const int x = edge.x + dx;
            // The far skin's own light stays; the near skin's keeps its own and what it spreads on itself.
            if (dx > 0) {
                ASSERT_TRUE(Near(before.at(x, y), after.at(x, y), 1.5f / 255)) << dx << ' ' << y;
            } else if (dx < -1) {
                ASSERT_GT(after.at(x, y).r, 0.6f * before.at(x, y).r) << dx << ' ' << y;
            }
        }
}

TEST_F(ScatteringTest, LightFromASmallDiscSpreadsAlikeInEveryDirection) {
    // Taps a few pixels apart. Each blur along a fixed axis would draw the disc's light as a cross along x and y,
    // with a lattice of dark points between the taps; turned from pixel to pixel, the blurs spread it evenly round.
    scattering->m_distance = 160;
    scattering->m_blend_value = 1;
    const Picture after = Draw();
    const glm::ivec2 centre = camera->WorldToScreenPoint(Vec3(0));
    const float pixel = 0.1f / static_cast<float>(camera->WorldToScreenPoint({0.1f, 0, 0}).x - centre.x);
    const float tap = 0.001f * scattering->m_distance / 8;
    ASSERT_GT(tap / pixel, 2.5f);
    // The ring from one to three taps out, near the axes and near the diagonals.
    Vec2 axes(0), diagonals(0);
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const Vec2 d(x - centre.x, y - centre.y);
            const float r = glm::length(d) * pixel;
            if (r < tap || r > 3 * tap)
                continue;
            const float angle = glm::degrees(std::atan2(std::abs(d.y), std::abs(d.x)));
            const float red = glm::convertSRGBToLinear(Vec3(after.at(x, y))).r;
            if (angle < 12 || angle > 78)
                axes += Vec2(red, 1);
            else if (std::abs(angle - 45) < 12)
                diagonals += Vec2(red, 1);
        }
    ASSERT_GT(axes.y, 50);
    ASSERT_GT(diagonals.y, 50);
    const float ratio = (axes.x / axes.y) / (diagonals.x / diagonals.y);
    EXPECT_GT(diagonals.x, 0);
    EXPECT_NEAR(ratio, 1, 0.25f);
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
