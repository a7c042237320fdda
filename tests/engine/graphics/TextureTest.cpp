/*
 * Checks textures and render targets mainly through pixels: known colours go in by upload or by a
 * pass, come back through ReadPixels and are compared. Where the way to the picture matters too,
 * Count runs a lambda and reports the draws, copies or created objects it caused. Several tests
 * draw onto the same target repeatedly, so each step there depends on the picture the one before
 * it left.
 */
#include "engine/base/Error.h"
#include "tests/engine/graphics/Shaders.h"

namespace test {
namespace {

using namespace engine;
using Bytes = std::vector<std::uint8_t>;
using TextureTest = GraphicsTest;

TEST_F(TextureTest, RawDataOfEveryFormatReadsBack) {
    const Color orange(1, 0.5f, 0, 1);
    const struct {
        TextureFormat format;
        // One pixel in the plain formats, one 4x4 block in DXT1 and ETC2_RGB. Numbers wider than a
        // byte are little-endian: 0, 0, 0, 0xC0 is the float -2.
        Bytes pixelOrBlock;
        Color expected;
    } cases[] = {
        {TextureFormat::RGB24, {255, 128, 0}, orange},
        {TextureFormat::RGBA32, {255, 128, 0, 255}, orange},
        {TextureFormat::ARGB32, {255, 255, 128, 0}, orange},
        {TextureFormat::R8, {255}, kRed},
        {TextureFormat::RFloat, {0, 0, 0, 0xC0}, {-2, 0, 0, 1}},
        {TextureFormat::RGBAHalf, {0, 0x3C, 0, 0x38, 0, 0, 0, 0x40}, {1, 0.5f, 0, 2}},
        {TextureFormat::DXT1, {0, 0xF8, 0, 0, 0, 0, 0, 0}, kRed},
        {TextureFormat::ETC2_RGB, {0xFF, 0, 0, 0, 0, 0, 0, 0}, kRed},
    };
    for (const auto& [format, pixelOrBlock, expected] : cases) {
        const auto texture = Create<Texture2D>(3, 3, format);
        Bytes bytes;
        // Repeats the unit until the image is full; a 3x3 DXT1 image still takes one whole 8-byte
        // block.
        while (bytes.size() < ImageSize(format, 3, 3))
            bytes.insert(bytes.end(), pixelOrBlock.begin(), pixelOrBlock.end());
        texture->LoadRawTextureData(bytes);
        // The last pixel of the last row shows a wrong row stride: three RGB24 pixels are 9 bytes,
        // not a multiple of 4. Near is needed because 128/255 is not exactly 0.5.
        EXPECT_TRUE(Near(ReadPixels(texture).at(2, 2), expected)) << static_cast<int>(format);
        bytes.pop_back();
        EXPECT_THROW(texture->LoadRawTextureData(bytes), ArgumentError);
    }
}

TEST_F(TextureTest, MipsAreComputedOrTakenAsGiven) {
    const auto texture = Create<Texture2D>(2, 1, TextureFormat::RGBA32, true);
    // Level 1 of a 2x1 texture is its single 1x1 pixel, so the shader sees nothing of level 0.
    const auto material = ScreenMaterial("uniform sampler2D t; void main() { o_Color = textureLod(t, v_Uv, 1.0); }");
    material->SetTexture("t", texture);
    texture->SetPixels(std::array{kRed, kBlue});
    EXPECT_TRUE(Near(Evaluate(material), {0.5f, 0, 0.5f, 1}));
    // Eight bytes fill the 2x1 level and four the 1x1 level. Level 0 is all zero, so green can
    // only come from the level given, not from one computed.
    texture->LoadRawTextureData(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255});
    EXPECT_TRUE(Near(Evaluate(material), kGreen));
}

TEST_F(TextureTest, CubesAndVolumesAreSampled) {
    const auto cube = Create<Cubemap>(1, TextureFormat::RGBAHalf);
    // Each face holds its own index in red, which needs a format that goes above 1.
    for (int face = 0; face < 6; ++face)
        cube->SetPixels(std::array{Color(face)}, face);
    const auto volume = Create<Texture3D>(1, 1, 2);
    volume->SetPixels(std::array{kRed, kGreen});
    // Depth 0.75 is the middle of the second of two slices, hence green's 0, 1; the direction down
    // the y axis picks face 3, hence red 3.
    const auto material = ScreenMaterial(R"(uniform samplerCube cube, unset; uniform sampler3D volume;
        void main() {
            o_Color = vec4(texture(volume, vec3(0.75)).rg, texture(cube, vec3(0, -1, 0)).r, texture(unset, vec3(1)).a);
        })");
    material->SetTexture("cube", cube);
    material->SetTexture("volume", volume);
    // A volume does not fit a cube sampler. The expected alpha is 0, whereas both slices of the
    // volume have alpha 1.
    material->SetTexture("unset", volume);
    EXPECT_TRUE(Near(Evaluate(material), {0, 1, 3, 0}));
    EXPECT_EQ(ReadPixels(cube, 5).center(), Color(5));
}

TEST_F(TextureTest, WrapperLeavesAForeignTextureAlive) {
    const auto owner = Create<Texture2D>(Image{1, 1, {0, 0, 255, 255}});
    const auto wrapper = Create<Texture2D>(1, 1, TextureFormat::RGBA32, false, owner->nativeTexture());
    EXPECT_EQ(ReadPixels(wrapper).center(), kBlue);
    // The wrapper was built on the owner's native texture, so destroying it must leave that
    // texture readable.
    DestroyImmediate(wrapper);
    EXPECT_EQ(ReadPixels(owner).center(), kBlue);
}

TEST_F(TextureTest, TextureTheDeviceCannotMakeIsHarmless) {
    const auto huge = Create<RenderTexture>(RenderTextureDesc{.width = 1 << 20, .height = 1});
    EXPECT_FALSE(huge->IsCreated());
    EXPECT_EQ(huge->nativeTexture(), 0);
    // A pass into a target that could not be created is skipped without an exception, whereas a
    // width of 0 below throws at creation.
    EXPECT_EQ(Count([&] { Graphics::Blit(nullptr, huge, MakeMaterial("Util/ClearWithColor")); }).draws, 0);
    EXPECT_THROW(Create<Texture2D>(0, 4), ArgumentError);
}

TEST_F(TextureTest, PngKeepsPixelsAndRefusesOtherBytes) {
    // The low alpha of 4 beside other colour values would expose any premultiplying on the way.
    const Image image{1, 2, {1, 2, 3, 4, 250, 251, 252, 253}};
    Bytes png = EncodePng(image);
    EXPECT_EQ(DecodePng(png).rgba, image.rgba);
    // Half the file still begins with a valid PNG signature, so the error has to come from the
    // missing rest.
    png.resize(png.size() / 2);
    EXPECT_THROW(DecodePng(png), InvalidDataError);
}

TEST_F(TextureTest, PassMayReadTheTextureItDrawsInto) {
    const auto target = MakeTarget(2, TextureFormat::ARGB32);
    const auto source = Create<Texture2D>(2, 1);
    source->SetPixels(std::array{kRed, kBlue});
    Graphics::Blit(source, target);
    const auto mirror =
        ScreenMaterial("uniform sampler2D _MainTex; void main() { o_Color = texture(_MainTex, 1.0 - v_Uv); }");

    // Without a material, a blit onto itself needs no copy. With one, the shader would sample the
    // texture it is drawing into, which OpenGL leaves undefined, so one copy is made to read from.
    EXPECT_EQ(Count([&] { Graphics::Blit(target, target); }).copies, 0);
    EXPECT_EQ(Count([&] { Graphics::Blit(target, target, mirror); }).copies, 1);
    EXPECT_EQ(ReadPixels(target).at(0, 0), kBlue);
    // Mirroring a second time brings red back, which fails if the pass reads a copy left from the
    // first time.
    Graphics::Blit(target, target, mirror);
    EXPECT_EQ(ReadPixels(target).at(0, 0), kRed);
}

TEST_F(TextureTest, AScissoredPassWritesItsRectangleAndReadsTheWholeTarget) {
    const auto target = MakeTarget(4, TextureFormat::ARGB32);
    const auto source = Create<Texture2D>(4, 1);
    source->SetPixels(std::array{kRed, kGreen, kBlue, kNothing});
    const auto blue = Create<Texture2D>(1, 1);
    blue->SetPixels(std::array{kBlue});
    const auto mirror =
        ScreenMaterial("uniform sampler2D _MainTex; void main() { o_Color = texture(_MainTex, 1.0 - v_Uv); }");
    const auto row = [&] {
        const Picture picture = ReadPixels(target);
        return std::vector{picture.at(0, 0), picture.at(1, 0), picture.at(2, 0), picture.at(3, 0)};
    };
    Graphics::Blit(source, target);
    {
        // The rectangle covers columns 1 and 2 over the full height. Mirrored, column 1 reads 2
        // and column 2 reads 1, so green and blue swap while the outer columns stay.
        const Graphics::ScissorScope middle({1, 0, 2, 4});
        Graphics::Blit(target, target, mirror);
        EXPECT_EQ(row(), (std::vector{kRed, kBlue, kGreen, kNothing}));
        // Neither a copy nor a clear is cut short.
        Graphics::Blit(blue, target);
        EXPECT_EQ(row(), std::vector(4, kBlue));
        const Graphics::TargetScope active(target);
        Graphics::Clear(false, true, kNothing);
        EXPECT_EQ(row(), std::vector(4, kNothing));
    }
    Graphics::Blit(source, target);
    Graphics::Blit(target, target, mirror);
    EXPECT_EQ(row(), (std::vector{kNothing, kBlue, kGreen, kRed}));
}

TEST_F(TextureTest, AScissoredPassThatSaysHowFarItReadsSeesItsTargetThatFar) {
    const auto target = MakeTarget(8, TextureFormat::ARGB32);
    const auto source = Create<Texture2D>(8, 1);
    std::vector<Color> ramp;
    for (int x = 0; x < 8; ++x)
        ramp.emplace_back(static_cast<float>(x) / 8, 0, 1, 1);
    source->SetPixels(ramp);
    const auto row = [&] {
        const Picture picture = ReadPixels(target);
        std::vector<Color> pixels;
        for (int x = 0; x < 8; ++x)
            pixels.push_back(picture.at(x, 0));
        return pixels;
    };
    // Each pixel takes the colour two columns to its right.
    const auto fromTheRight = ScreenMaterial("uniform sampler2D _MainTex; void main() { o_Color = texelFetch(_MainTex, "
                                             "ivec2(gl_FragCoord.xy) + ivec2(2, 0), "
                                             "0); }");
    Graphics::Blit(source, target);
    // Read back rather than taken from the ramp, because 8-bit channels round: 1/8 returns as
    // 32/255.
    const std::vector<Color> before = row();

    // Pixels 2 and 3 take those of 4 and 5; the others keep theirs.
    EXPECT_EQ(Count([&] {
                  // The second argument says how far outside the rectangle the pass reads: columns
                  // 2 and 3 need 4 and 5, so 2 is just enough.
                  const Graphics::ScissorScope middle({2, 0, 2, 8}, 2);
                  Graphics::Blit(target, target, fromTheRight);
              }).copies,
              1);
    std::vector<Color> expected = before;
    expected[2] = before[4];
    expected[3] = before[5];
    EXPECT_EQ(row(), expected);
    // Past the scope the pass reads the whole target again.
    Graphics::Blit(target, target, fromTheRight);
    // Pixel 5 reads pixel 7, which lies beyond the earlier reach of column 5, so a limit
    // outlasting its scope would show here.
    EXPECT_EQ(row()[5], expected[7]);
}

TEST_F(TextureTest, SeveralTargetsAreWrittenAtOnce) {
    const auto first = MakeTarget(4, TextureFormat::RFloat);
    const auto second = MakeTarget(4, TextureFormat::ARGB32);
    // Location 1 goes to the second texture in the list below; 42 survives only because the first
    // is a float format.
    const auto material = ScreenMaterial(R"(layout(location = 1) out vec4 o_Second;
        void main() { o_Color = vec4(42.0); o_Second = vec4(0, 1, 0, 1); })");
    Graphics::SetRenderTarget({{first, second}, first});
    Graphics::DrawMeshNow(MakeQuad(), TRS({-0.5f, 0, 0}, kNoRotation, Vec3(1)), material, 0);
    EXPECT_EQ(ReadPixels(first).center().r, 42);
    EXPECT_EQ(ReadPixels(second).center(), kGreen);
    // Nothing here clears the targets, so the corner that the quad misses also shows that a new
    // target starts out as transparent black.
    EXPECT_EQ(ReadPixels(second).at(0, 0), kNothing);
}

TEST_F(TextureTest, TemporariesAreReusedAndThenDropped) {
    // The texture goes back at the end of the lambda, so each call is a complete borrow and
    // return.
    const auto borrow = [] { const TemporaryTexture texture({.width = 8, .height = 8, .depthBits = 24}); };
    borrow();
    Frames(2);
    EXPECT_EQ(Count(borrow).objectsCreated, 0);
    // After two frames the returned texture was still kept for reuse; after a hundred unused ones
    // it must be gone, so borrowing creates objects again.
    Frames(100);
    EXPECT_GT(Count(borrow).objectsCreated, 0);
}

} // namespace
} // namespace test
