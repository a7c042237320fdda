/*
 * Renders a pale floor beside a red wall under a directional light and checks the light grid that
 * the generator builds from them. The fixture adds the generator with fixed settings; a test then
 * changes one input, runs a frame and reads back the textures, keywords and values published as
 * globals. The helpers read a grid slice by slice, either as one total or cell by cell. Results
 * are copied to the CPU before a later frame or a rebuilt generator can replace them.
 */
#include "engine/graphics/ComputeShader.h"
#include "render/CustomLightGIRuntimeLPVGenerator.h"
#include "render/CustomLightGIRuntimeOptimizationalProcessor.h"
#include "tests/render/RenderTest.h"
#include "tests/support/Near.h"

namespace {

using namespace test;
using Generator = CustomLightGIRuntimeLPVGenerator;

constexpr const char* kKeyword = "_KEYWORD_CUSTOM_GI_LPV";

TEST(InjectionKernel, FollowsTheTexelsPerCell) {
    struct Case {
        int mapSide;
        int gridSide;
        const char* kernel;
        int dispatches;
    };
    // The side ratio squared is the number of map texels per cell, and the block is how many of
    // them one dispatch takes. For 512 and 32 the ratio is 16, so 256 texels in blocks of 32 need
    // 8 dispatches. A map smaller than the grid gives the integer ratio 0, which still has to
    // yield a block above 0, as the block is a divisor below.
    for (const Case test : {Case{256, 64, "LPVInjection_16_1", 1}, Case{256, 32, "LPVInjection_32_1", 2},
                            Case{512, 64, "LPVInjection_32_1", 2}, Case{512, 32, "LPVInjection_32_1", 8},
                            Case{1024, 64, "LPVInjection_32_1", 8}, Case{1024, 32, "LPVInjection_64_1", 16},
                            Case{16, 32, "LPVInjection_64_1", 0}}) {
        const int ratio = test.mapSide / test.gridSide;
        const auto [kernel, block] = Generator::InjectionKernel(ratio * ratio);
        EXPECT_STREQ(kernel, test.kernel) << test.mapSide << " " << test.gridSide;
        EXPECT_EQ(ratio * ratio / block, test.dispatches) << test.mapSide << " " << test.gridSide;
    }
}

/// A white floor and a red wall that faces a light from above on the left.
class BouncedLightTest : public RenderTest {
protected:
    BouncedLightTest() {
        engine::Screen::Resize(96, 96);
        LookFrom({-0.5f, 1.5f, -2.5f}, {0, 0, 0});
        floor = ShowFloor(Lit({0.8f, 0.8f, 0.8f, 1}), 3);
        wall = Show(MakeQuad(), Lit({0.9f, 0.05f, 0.05f, 1}), {0.5f, 0.5f, 0}, Vec3(3, 1, 1))->node();
        // A quarter turn about y makes the quad face along -x, towards the light at x = -3.
        wall->setLocalEulerAngles({0, 90, 0});
        light = AddLight<CustomLightDirectional>({-3, 3, 0}, [](auto& shining) { shining.m_shadow_opened = true; });
        lpv = Add<Generator>(&Settings);
    }

    // The numbers expected below follow from these values: 512 texels over 32 cells lead to 8
    // dispatches, an orthographic size of 1.5 to a grid 3 wide, and the far plane to its depth of
    // 4. A second generator needs the same settings for its grid to be comparable.
    static void Settings(Generator& generator) {
        generator.m_RSM_resolution_selected = EGIRSMR_512_512;
        generator.m_LPV_resolution_selected = EGILPVR_32_32_32;
        generator.m_camera_orthographic_size = 1.5f;
        generator.m_camera_target_offset = Vec3(0);
        generator.m_camera_distance = 2;
        generator.m_camera_use_light_clip_plane = false;
        generator.m_camera_far_plane = 4;
    }

    static Picture Slice(const char* name, int z) { return ReadPixels(globals().GetTexture(name), z); }

    /// The sum over the grid of the first harmonic of red.
    static float TotalRed(const char* name) {
        float total = 0;
        // The bound has to match the grid resolution chosen in Settings.
        for (int z = 0; z < 32; ++z) {
            for (const Color& cell : Slice(name, z).pixels)
                total += cell.r;
        }
        return total;
    }

    /// Every slice of a grid texture.
    static std::vector<std::vector<Color>> Cells(const char* name) {
        std::vector<std::vector<Color>> slices;
        for (int z = 0; z < 32; ++z)
            slices.push_back(Slice(name, z).pixels);
        return slices;
    }

    Handle<Node> floor;
    Handle<Node> wall;
    Handle<CustomLightDirectional> light;
    Handle<Generator> lpv;
};

TEST_F(BouncedLightTest, WithoutPropagationThePropagatedGridIsTheInjectedOne) {
    Frame();
    ASSERT_TRUE(globals().IsKeywordEnabled(kKeyword));
    EXPECT_EQ(lpv->lastInjection().kernel, "LPVInjection_32_1");
    EXPECT_EQ(lpv->lastInjection().dispatches, 8);
    for (const int z : {4, 12, 20}) {
        const Picture injected = Slice("_CustomGIRuntimeLPVTextureSHR", z);
        const Picture propagated = Slice("_CustomGIRuntimeLPVTexturePSHR", z);
        EXPECT_EQ(injected.pixels, propagated.pixels) << z;
    }
    const float red = TotalRed("_CustomGIRuntimeLPVTextureSHR");
    EXPECT_GT(red, 1);
    // The floor reflects red and green alike, so the excess of red comes from the wall, with 0.9
    // of red against 0.05 of green.
    EXPECT_GT(red, 1.3f * TotalRed("_CustomGIRuntimeLPVTextureSHG")) << "the wall is red, the floor white";
    EXPECT_EQ(globals().GetFloat("_CustomGIRuntimeLPVGridSizeX"), 3);
    EXPECT_EQ(globals().GetFloat("_CustomGIRuntimeLPVGridSizeZ"), 4);
}

TEST_F(BouncedLightTest, PropagationSpreadsTheLightAndTheFloorTurnsRedByTheWall) {
    const Vec3 floorPoint(0.4f, 0, 0);
    // With the generator's node off, the picture has no bounced light and serves as the baseline
    // for the gains measured at the end.
    lpv->node()->SetActive(false);
    const Vec3 without = LightAt(Draw(), floorPoint);
    lpv->node()->SetActive(true);
    const Vec3 unspread = LightAt(Draw(), floorPoint);
    // No step has been asked for yet, so the propagated grid still holds just the injected light.
    const float injected = TotalRed("_CustomGIRuntimeLPVTexturePSHR");

    // Each step carries the light a cell further, whichever of its images the steps before ended in.
    float before = injected;
    for (const int steps : {1, 2}) {
        lpv->m_LPV_propagation_times = steps;
        Frame();
        const float spreadRed = TotalRed("_CustomGIRuntimeLPVTexturePSHR");
        EXPECT_GT(spreadRed, 1.05f * before) << steps;
        before = spreadRed;
    }
    lpv->m_LPV_propagation_times = 3;
    const Picture picture = Draw();
    picture.Save("bounced-light");
    // By now `before` is the total after two steps, so the third has to beat that by 5 percent and
    // the injected light by half.
    EXPECT_GT(TotalRed("_CustomGIRuntimeLPVTexturePSHR"), std::max(1.5f * injected, 1.05f * before));
    const Vec3 spread = LightAt(picture, floorPoint);
    EXPECT_GT(spread.r - without.r, 0.02f);
    EXPECT_GT(spread.r - without.r, 3 * (spread.g - without.g));
    EXPECT_GE(spread.r, unspread.r);
}

// The kernels run only where the wall's light can be, and where it was the frame before.
TEST_F(BouncedLightTest, LightThatMovesLeavesNoneBehindInTheGrid) {
    // Without the floor, the wall is the one surface that puts light into the grid, so moving it
    // has to empty the cells around its old place.
    floor->SetActive(false);
    for (const int steps : {0, 2}) {
        SCOPED_TRACE(steps);
        wall->setPosition({0.5f, 0.5f, 0});
        lpv->m_LPV_propagation_times = steps;
        Frame();
        const auto before = Cells("_CustomGIRuntimeLPVTexturePSHR");
        wall->setPosition({-0.9f, 0.5f, 0});
        Frame();
        const auto moved = Cells("_CustomGIRuntimeLPVTexturePSHR");
        const auto injected = Cells("_CustomGIRuntimeLPVTextureSHR");
        // If the move changed nothing, leftover light could not show and the comparison below
        // would pass for no reason.
        EXPECT_NE(moved, before);
        // A generator that has never seen the old place gives the reference. The grids to compare
        // were read into vectors beforehand, so they do not depend on the destroyed one.
        engine::DestroyImmediate(lpv->node());
        lpv = Add<Generator>(&Settings);
        lpv->m_LPV_propagation_times = steps;
        Frame();
        EXPECT_EQ(moved, Cells("_CustomGIRuntimeLPVTexturePSHR")) << "the grid that a new generator makes";
        EXPECT_EQ(injected, Cells("_CustomGIRuntimeLPVTextureSHR"));
    }
}

TEST_F(BouncedLightTest, ThePrePassGivesEachPixelTheBouncedLightThatItWouldWorkOutItself) {
    lpv->m_LPV_propagation_times = 3;
    const Picture computed = Draw();
    Add<CustomLightGIRuntimeOptimizationalProcessor>();
    const Picture fetched = Draw();
    // Without this keyword the second picture would come about in the same way as the first, and
    // their equality would prove nothing.
    ASSERT_TRUE(globals().IsKeywordEnabled("_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING"));
    // What each pixel reads back is what it would have worked out itself, to the bit.
    float largest = 0;
    for (std::size_t i = 0; i < fetched.pixels.size(); ++i) {
        const Color change = glm::abs(fetched.pixels[i] - computed.pixels[i]);
        largest = std::max({largest, change.r, change.g, change.b});
    }
    EXPECT_EQ(largest, 0);
}

TEST_F(BouncedLightTest, LosingTheLightTheKernelsOrTheGeneratorPublishesTheNeutralGrid) {
    Frame();
    ASSERT_TRUE(globals().IsKeywordEnabled(kKeyword));
    // With no light to inject, the keyword goes off and neutral values replace those of the last
    // lit frame: a texture 4 texels wide, an identity matrix and a node back at the origin.
    light->node()->SetActive(false);
    Frame();
    EXPECT_FALSE(globals().IsKeywordEnabled(kKeyword));
    EXPECT_EQ(globals().GetTexture("_CustomGIRuntimeLPVTexturePSHR")->width(), 4);
    EXPECT_EQ(globals().GetMatrix("_CustomGIRuntimeLPVWorld2Grid"), Mat4(1));
    EXPECT_EQ(lpv->node()->position(), Vec3(0));

    light->node()->SetActive(true);
    Frame();
    EXPECT_TRUE(globals().IsKeywordEnabled(kKeyword));
    // The kernels gone, nothing fills the grid: the lighting must not read it.
    engine::DestroyImmediate(engine::ComputeShader::Find("NewMaterials/Shaders/ShaderCustomGIRuntimeLPVComputing"));
    Frame();
    EXPECT_FALSE(globals().IsKeywordEnabled(kKeyword));
    engine::Destroy(lpv->node());
    Frame();
    EXPECT_FALSE(globals().IsKeywordEnabled(kKeyword));
}

TEST_F(BouncedLightTest, AnAvatarThatIsRebuiltLeavesNoTarget) {
    const Handle<Node> root = Node::Create("Avatar");
    // The hips hang under a node in between, so finding them takes a search below the root's
    // direct children.
    const Handle<Node> hips = Node::Create("Hips", Node::Create("globalscale", root));
    hips->setPosition({0, 1, 0});
    Frame();
    CustomLightManager::setShadowMapCameraTargetRoot(root);
    lpv->m_camera_target_type = Generator::ERSMTT_Hips;
    EXPECT_EQ(lpv->getCameraTarget(), hips);
    // The root handed to the manager dies here. The target must then read as empty, and the next
    // frame must still produce a grid without it.
    engine::Destroy(root);
    Frame();
    EXPECT_FALSE(lpv->getCameraTarget());
    Frame();
    EXPECT_TRUE(globals().IsKeywordEnabled(kKeyword));
}

} // namespace
