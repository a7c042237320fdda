/*
 * Reads back the screen-space targets that the G pass publishes and compares them with each other
 * or with values known from the scene. Add attaches a pass, a frame fills its targets, and the
 * tests then fetch them through the globals or the light manager.
 */
#include "render/CustomLightGPassGenerator.h"
#include "tests/render/RenderTest.h"
#include "tests/support/Near.h"

namespace {

using namespace test;
using GPassTest = RenderTest;

TEST_F(GPassTest, PositionsRebuiltFromDepthMatchThePositionTarget) {
    Add<CustomLightGPassGenerator>([](auto& pass) { pass.m_make_position = true; });
    LookFrom({1, 2, -2});
    ShowFloor(Lit(), 20);
    Show(MakeSphere(), Lit(), {0.3f, 0.5f, 0});
    Frame();

    const Picture depth = ReadPixels(CustomLightManager::takeGPassScreenDepthTexture());
    const Picture position = ReadPixels(globals().GetTexture("_CustomGPassScreenPosition"));
    const Vec4 zBuffer = globals().GetVector("_CustomGPassZBufferParams");
    // The stride of 7 shares no factor with the width of 64, so the sampled columns shift from row
    // to row.
    for (int i = 0; i < 64 * 64; i += 7) {
        const glm::ivec2 pixel(i % 64, i / 64);
        // Pixel centre and depth form a window position from 0 to 1. Doubling it and subtracting 1
        // gives the coordinates that the inverse projection takes back to view space, where the
        // camera looks along -z; hence the minus sign before stored.z.
        const Vec3 window((Vec2(pixel) + 0.5f) / 64.0f, depth.pixels[i].r);
        const Vec3 stored = position.pixels[i];
        ASSERT_TRUE(Near(engine::ProjectPoint(globals().GetMatrix("_CustomGPassInverseP"), window * 2.0f - 1.0f),
                         stored, 0.003f));
        ASSERT_NEAR(1 / (window.z * zBuffer.z + zBuffer.w), -stored.z, 0.003f);
    }
    // Normals are stored in the range 0 to 1 and in view space, so the value is unpacked and the
    // floor's up direction is turned by the camera matrix.
    const Vec3 normal = Vec3(ReadPixels(globals().GetTexture("_CustomGPassScreenNormal")).at(2, 2)) * 2.0f - 1.0f;
    EXPECT_TRUE(Near(normal, engine::TransformVector(camera->worldToCameraMatrix(), engine::kUp), 0.01f));
}

TEST_F(GPassTest, TheLayerTargetWorksWithAndWithoutThePositionTarget) {
    const auto pass = Add<CustomLightGPassGenerator>([](auto& generator) { generator.m_make_AO_layer = true; });
    Show(MakeQuad(), Lit())->sharedMaterial()->SetFloat("_AOLayer", 3);
    for (const bool position : {true, false}) {
        pass->m_make_position = position;
        Frame();
        EXPECT_EQ(ReadPixels(globals().GetTexture("_CustomGPassScreenAOLayer")).center().r, 3);
        EXPECT_EQ(globals().GetTexture("_CustomGPassScreenPosition")->width(), position ? 64 : 4);
    }
}

TEST_F(GPassTest, APassWithoutACameraIsReportedEveryFrame) {
    Node::Create()->AddComponent<CustomLightGPassGenerator>();
    Frames(2);
    EXPECT_THAT(host.BoxContents(), testing::ElementsAre("MemoryError", "MemoryError"));
}

} // namespace
