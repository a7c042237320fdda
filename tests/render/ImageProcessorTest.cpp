/*
 * Runs two image passes on tiny textures whose results can be worked out by hand: a blur across a
 * hard edge, and an occlusion bake against a depth map of two texels.
 */
#include "engine/graphics/Graphics.h"
#include "render/GpuImageProcessors.h"
#include "tests/support/GraphicsTest.h"

namespace test {
namespace {

using engine::Create, engine::RenderTexture, engine::RenderTextureDesc, engine::TextureFormat;
using ImageProcessorTest = GraphicsTest;

TEST_F(ImageProcessorTest, BlurSpreadsAnEdgeEvenlyAndHoldsNothing) {
    const auto edge = Create<engine::Texture2D>(64, 8);
    // Clamping keeps the white right end from bleeding into the black left end.
    edge->setWrapMode(engine::TextureWrapMode::Clamp);
    std::vector<Color> pixels;
    for (int i = 0; i < 64 * 8; ++i)
        pixels.emplace_back(i % 64 < 32 ? 0 : 1);
    edge->SetPixels(pixels);
    const auto out = Create<RenderTexture>(RenderTextureDesc{64, 8});
    const auto blur = [&](int iterations) {
        ZIZ::GPUImageProcessor_SimpleBlur::ProcessImage(out, edge, 1.25f, iterations);
        return ReadPixels(out);
    };

    EXPECT_EQ(blur(0).at(20, 4).r, 0);
    // Counting after a first blur leaves out objects that are made once and kept, so a difference
    // would mean that a blur left something behind.
    const std::size_t objects = engine::LiveObjectCount();
    const Picture wide = blur(2);
    EXPECT_GT(wide.at(20, 4).r, 0.05f);
    // Columns 20 and 43 both lie 11.5 texels from the edge between 31 and 32, so an even blur
    // gives them values that add up to 1.
    EXPECT_TRUE(Near(wide.at(20, 4) + wide.at(43, 4), Color(1), 0.02f));
    EXPECT_EQ(engine::LiveObjectCount(), objects);
    EXPECT_THROW(ZIZ::GPUImageProcessor_SimpleBlur::ProcessImage(out, {}, 1, 1), engine::NullReferenceError);
}

TEST_F(ImageProcessorTest, OcclusionBakeAddsLightWhereTheDepthMapIsOpen) {
    const auto occluders = Create<engine::Texture2D>(2, 1, TextureFormat::RFloat);
    occluders->SetPixels(std::array{Color(0.1f), Color(1)});
    const auto material = MakeMaterial("vaneth/Global/Making/MakingAOTexture");
    material->SetTexture("_OccluderDepth", occluders);
    material->SetMatrix("_OccluderVP", Mat4(1));
    material->SetVector("_ToLight", {0.6f, 0, -0.8f, 0});
    const auto baked = Create<RenderTexture>(RenderTextureDesc{2, 1});
    engine::Graphics::SetRenderTarget(baked);
    // Scaled by 2, the unit quad spans -1 to 1 and fills the target. The left texel's depth of 0.1
    // blocks the light and leaves 0. The right one, at 1, is open and gets the cosine between the
    // quad's normal, -z, and the direction to the light, which is 0.8.
    engine::Graphics::DrawMeshNow(MakeQuad(), engine::TRS(Vec3(0), engine::kNoRotation, Vec3(2)), material, 0);
    EXPECT_EQ(ReadPixels(baked).at(0, 0), Color(0));
    EXPECT_TRUE(Near(ReadPixels(baked).at(1, 0), Color(0.8f)));
}

} // namespace
} // namespace test
