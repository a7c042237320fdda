/*
 * Checks the drawing, clearing and depth helpers by reading pixels back from the screen or a
 * render texture, and the node and path helpers by what they return. Targets of a few pixels let
 * one colour or a short list settle the outcome. The path test needs no engine and so runs without
 * the fixture.
 */
#include "core/EngineHelper.h"

#include "core/SceneObjectUtil.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/Graphics.h"
#include "tests/support/GraphicsTest.h"

namespace test {
namespace {

using engine::Create, engine::RenderTexture, engine::RenderTextureDesc, engine::TextureFormat;
using EngineHelperTest = GraphicsTest;

constexpr Color kTeal{0, 0.5f, 0.5f, 1};

TEST_F(EngineHelperTest, OverlayQuadCoversItsRectangleFromTheTopLeft) {
    const auto material = MakeMaterial("Util/ClearWithColor");
    material->SetColor("clearColor", kTeal);
    engine::Graphics::DrawMeshNow(EngineHelper::CreateScreenOverlayMesh(0.5f, 0.25f, 0.25f, 0.25f), Mat4(1), material,
                                  0);
    const Picture screen = ReadScreen();
    // The screen is 64 pixels wide and high, so the quad covers x from 32 to 47. Rows count from
    // the bottom: a top edge 16 pixels down gives rows 32 to 47. The two points are opposite
    // corners, and the pixel count rules out any spill.
    EXPECT_TRUE(Near(screen.at(32, 47), kTeal));
    EXPECT_TRUE(Near(screen.at(47, 32), kTeal));
    EXPECT_EQ(std::ranges::count(screen.pixels, screen.at(32, 47)), 16 * 16);
}

TEST_F(EngineHelperTest, ClearsReachTheirTextureAndKeepTheActiveTarget) {
    const auto active = Create<RenderTexture>(RenderTextureDesc{4, 4});
    engine::Graphics::SetRenderTarget(active);
    for (const int samples : {1, 4}) {
        const auto rt =
            Create<RenderTexture>(RenderTextureDesc{.width = 4, .height = 4, .depthBits = 24, .samples = samples});
        EngineHelper::ClearRenderTextureByShader(rt, Color(1));
        EXPECT_EQ(ReadPixels(rt).center(), Color(1));
        // Leaves the colour mask closed, which must not hold up the native clear.
        EngineHelper::CopyGBufferDepthAndClearStencil(rt);
        EngineHelper::ClearRenderTexture(rt, kTeal);
        // Copies depth once more after the clear, to show that this leaves the colour alone.
        EngineHelper::CopyGBufferDepthAndClearStencil(rt);
        EXPECT_TRUE(Near(ReadPixels(rt).center(), kTeal));
    }
    const auto floats = Create<RenderTexture>(RenderTextureDesc{4, 4, 0, TextureFormat::RFloat});
    // A negative value far outside 0 to 1 comes back intact only if nothing on the way clamps it.
    EngineHelper::ClearRFloatRenderTextureByShader(floats, -123.5f);
    EXPECT_EQ(ReadPixels(floats).center().r, -123.5f);
    // The helpers drew into other textures, so each must have put this target back.
    EXPECT_EQ(engine::Graphics::activeTarget().colors[0], active);
}

TEST_F(EngineHelperTest, CopiedDepthHidesWhatLiesBehindIt) {
    const auto depth = Create<engine::Texture2D>(2, 1, TextureFormat::RFloat);
    depth->SetPixels(std::array{Color(0.4f), Color(0.6f)});
    engine::Shader::globals().SetTexture("_CustomGPassScreenDepth", depth);
    const auto rt = Create<RenderTexture>(RenderTextureDesc{2, 1, 24});
    EngineHelper::CopyGBufferDepthAndClearStencil(rt);
    EngineHelper::DrawScreenQuadToRenderTexture(rt,
                                                Create<engine::Material>(engine::Shader::FromSource(R"(@shader "HalfWay"
        #include "include/fullscreen.glsl"
        @fragment
        void main() { o_Color = vec4(1); })")));
    // The quad lies between the two depths: behind 0.4, so the first pixel stays empty, and in
    // front of 0.6, so the second is drawn.
    EXPECT_THAT(ReadPixels(rt).pixels, testing::ElementsAre(Color(0), Color(1)));
}

TEST_F(EngineHelperTest, BoneTableKeepsTheFirstOfTwoNamesDepthFirst) {
    const auto root = Node::Create("Root", Node::Create("Holder"));
    const auto deep = Node::Create("Twin", Node::Create("Hips", root));
    Node::Create("Twin", root);

    // The search climbs from the deep node to the ancestor called Root and collects from there
    // down. Root, Hips and one Twin make three; Holder lies above and stays out.
    const BoneMap table = EngineHelper::BuildBoneTable(deep, "Root", true);
    EXPECT_EQ(table.size(), 3);
    // Hips comes before the second Twin among the children of Root, so the Twin below it is met
    // first.
    EXPECT_EQ(table.at(engine::NameHash("Twin")), deep);
    EXPECT_THROW(EngineHelper::BuildBoneTable(deep, "Root", false), engine::DuplicateKeyError);
    // No ancestor has this name, which gives an empty table and no exception.
    EXPECT_TRUE(EngineHelper::BuildBoneTable(deep, "Other", true).empty());
    EXPECT_TRUE(EngineHelper::IsChildOf(deep, root));
    EXPECT_FALSE(EngineHelper::IsChildOf(root, root));
}

TEST(EngineHelperPaths, AreCutAndCompleted) {
    // The name starts after the last slash, unless that slash is the first character: "/a" stays
    // whole, and "a/" leaves nothing.
    for (const auto& [path, name] : {std::pair{"a/b/c", "c"}, {"/a", "/a"}, {"a", "a"}, {"a/", ""}})
        EXPECT_EQ(EngineHelper::GetSceneObjectNameFromPathName(path), name);
    // A leading slash is dropped and a closing one added where missing, but an empty path and a
    // lone slash stay as they are.
    for (const auto& [path, standard] : {std::pair{"/a/b", "a/b/"}, {"a/", "a/"}, {"", ""}, {"/", "/"}})
        EXPECT_EQ(EngineHelper::StandarizeMidPathName(path), standard);
}

class Lonely : public SingletonSceneObject<Lonely> {};

TEST_F(EngineHelperTest, SingletonIsFoundOrMadeUnderItsTypeName) {
    // Placed under a name other than its type's, so it has to be found by its component.
    const auto placed = GameKit::SceneObjectUtil::CreateSceneObject<Lonely>(Node::Create("Parent"), "Placed");
    EXPECT_EQ(Lonely::SharedInstance(), placed);
    // Must be gone at once, or the next call would find it again instead of making a new one.
    engine::DestroyImmediate(placed);
    EXPECT_EQ(Lonely::SharedInstance()->node()->name(), "Lonely");
}

} // namespace
} // namespace test
