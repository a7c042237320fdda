/*
 * Tests two effects through drawn pictures and through the state they leave on materials: a shadow
 * whose frames are packed into the cells, channels and textures of atlases, and a dissolve driven
 * by noise over the materials under a node. Each fixture adds its component to a small scene, and
 * the tests change its fields, draw and compare. Atlases and layout are set before initControler,
 * and a frame is chosen after it. The dissolve acts on its fields when a frame runs, so the
 * material is checked after a draw or a frame.
 */
#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"
#include "render/FrameShadowController.h"
#include "render/MaterialDissolve.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;
using SceneEffectsTest = RenderTest;
using Place = FrameShadowController::FramePlace;

TEST(FrameShadowPlaces, FramesFillCellsThenChannelsThenTextures) {
    // With 8 x 8 cells a channel holds 64 frames and a texture of four channels 256. Frame 300 is
    // therefore 256 + 44: texture 1, channel 0, cell 44.
    for (const auto& [frame, place] : {std::pair{0, Place{0, 0, 0}},
                                       {63, Place{0, 0, 63}},
                                       {64, Place{0, 1, 0}},
                                       {256, Place{1, 0, 0}},
                                       {300, Place{1, 0, 44}}})
        EXPECT_EQ(FrameShadowController::PlaceOf(frame, 8, 8), place) << frame;
    // Unequal counts: 2 x 3 gives 6 cells, and 13 = 2·6 + 1, so channel 2, cell 1.
    EXPECT_EQ(FrameShadowController::PlaceOf(13, 2, 3), (Place{0, 2, 1}));
    // A layout without cells has no place for a frame, so a zero in either count throws.
    EXPECT_THROW(FrameShadowController::PlaceOf(3, 0, 8), engine::ArgumentError);
    EXPECT_THROW(FrameShadowController::PlaceOf(3, 8, 0), engine::ArgumentError);
}

/// A frame-shadow patch over a white glowing floor, seen from above, with atlases of 2 x 2 cells of 4 x 4 texels.
class FrameShadowTest : public RenderTest {
protected:
    static constexpr int kSize = 8;

    FrameShadowTest() {
        // The small z offset keeps the view from running exactly along the vertical, where looking
        // at a target leaves the roll undefined.
        LookFrom({0, 3, 0.001f});
        ShowFloor(Glowing(Color(1)), 8);
        // Lifted a centimetre so that patch and floor do not compete for the same depth.
        patch = Show(MakeQuad(), MakeMaterial("Corvanta/FrameShadow"), {0, 0.01f, 0}, Vec3(1));
        patch->node()->setLocalEulerAngles({90, 0, 0});
        shadow = patch->node()->AddComponent<FrameShadowController>();
        shadow->m_texture_width = shadow->m_texture_height = kSize;
        shadow->m_layoutHCount = shadow->m_layoutVCount = 2;
        shadow->m_texture_with_mipmap = false;
        // Three atlases have room for 48 frames, 16 each, so index 40 is past the count although a
        // cell exists for it.
        shadow->m_frame_count = 40;
    }

    /// An atlas that is dark only in this channel of this cell.
    static Bytes Atlas(int channel = -1, int cell = -1) {
        Bytes bytes(kSize * kSize * 4);
        // Cell 3 covers x and y from 4 to 7. Channel 0 is stored in byte 1 of a texel and channel
        // 3 wraps round to byte 0. The default cell of -1 matches no texel, so that atlas stays
        // all zero.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (x / 4 + 2 * (y / 4) == cell)
                    bytes[(y * kSize + x) * 4 + (channel + 1) % 4] = 255;
        return bytes;
    }

    /// Of the patch's middle, against the open floor beside it.
    float Brightness() {
        // Dividing by the floor makes 1 mean no shadow, whatever the floor's own brightness. The
        // patch ends at x = 0.5, so 0.85 is clear of it.
        const Picture picture = Draw();
        return picture.center().r / Seen(picture, {0.85f, 0, 0}).r;
    }

    Handle<engine::MeshRenderer> patch;
    Handle<FrameShadowController> shadow;
};

TEST_F(FrameShadowTest, TheChosenFrameDarkensAndOthersDoNot) {
    // Frame 16 + 2·4 + 3 = 27: texture 1, channel 2, cell 3.
    shadow->m_frame_shadow_texture_binarys = {Atlas(), Atlas(2, 3), Atlas()};
    shadow->initControler();
    EXPECT_NEAR(Brightness(), 1, 0.01f);
    // The patch's middle is where four cells meet: each frame is seen over its whole cell, so the middle of the
    // picture shows the middle of cell 3.
    shadow->setCurFrameIndex(27);
    EXPECT_NEAR(Brightness(), 0.3f, 0.03f);
    // Each of the first three misses the dark cell in one way: 26 is cell 2, 23 is channel 1, and
    // 11 is texture 0. Index 40 is past the frame count, and -1 chooses no frame.
    for (const int other : {26, 23, 11, 40, -1}) {
        shadow->setCurFrameIndex(other);
        EXPECT_NEAR(Brightness(), 1, 0.01f) << other;
    }
}

TEST_F(FrameShadowTest, ThreeOfFourAtlasesAreBoundAndOutlivePlainForgetting) {
    // The controller keeps all four textures, but the material has its slots checked only for the
    // first three.
    shadow->m_frame_shadow_texture_binarys.assign(4, Atlas());
    shadow->initControler();
    const Handle<engine::Material> material = shadow->m_frame_shadow_material;
    ASSERT_EQ(material, patch->material());
    EXPECT_EQ(shadow->m_frame_shadow_textures.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(material->GetTexture(fmt::format("_MainTex{}", i)), shadow->m_frame_shadow_textures[i]);
    EXPECT_EQ(material->GetFloat("_TextureIndex"), -1);
    EXPECT_EQ(material->GetFloat("_LayoutHCount"), 2);

    const Handle<engine::Texture> bound = material->GetTexture("_MainTex1");
    shadow->uninitControler();
    // After uninitControler a choice of frame no longer reaches the material: the index stays at
    // -1.
    shadow->setCurFrameIndex(3);
    EXPECT_TRUE(shadow->m_frame_shadow_textures.empty());
    EXPECT_EQ(material->GetFloat("_TextureIndex"), -1);
    EXPECT_TRUE(bound);
    // The texture outlives uninitControler and goes only with the component. Destroy takes effect
    // later, hence the frame before the check.
    engine::Destroy(shadow);
    Frame();
    EXPECT_FALSE(bound);
}

TEST_F(FrameShadowTest, ShortAtlasesAndEmptyLayoutsAreRefused) {
    // The second atlas is a single byte short, which is enough to refuse the whole set.
    shadow->m_frame_shadow_texture_binarys = {Atlas(), Bytes(kSize * kSize * 4 - 1)};
    EXPECT_THROW(shadow->initControler(), engine::ArgumentError);
    shadow->m_frame_shadow_texture_binarys = {Atlas()};
    shadow->m_layoutVCount = 0;
    EXPECT_THROW(shadow->initControler(), engine::ArgumentError);
    // Neither refused call leaves a material behind.
    EXPECT_FALSE(shadow->m_frame_shadow_material);
}

/// Two quads that share a material under one dissolving node, over a black background, and a noise of 0.5 throughout.
class DissolveTest : public RenderTest {
protected:
    DissolveTest() {
        // Four texels of four bytes, each 128, which is 128 / 255 or about 0.502. The dissolve
        // values below are chosen around that number.
        engine::Image noise{2, 2, std::vector<std::uint8_t>(16, 128)};
        const std::vector<std::uint8_t> png = engine::EncodePng(noise);
        package.Write("resources/Textures/DissolveNoise.png", std::string(png.begin(), png.end()));
        root = Node::Create("Dissolving");
        material = Glowing({0.2f, 0.6f, 0.2f, 1});
        for (const float x : {-0.3f, 0.3f})
            Show(MakeQuad(), material, {x, 0, 0}, Vec3(0.5f))->node()->SetParent(root);
        dissolve = root->AddComponent<MaterialDissolve>();
    }

    Handle<Node> root;
    Handle<engine::Material> material;
    Handle<MaterialDissolve> dissolve;
};

TEST_F(DissolveTest, TheValueTakesAwayWhatLiesBelowItAndTheEdgeGlows) {
    const Color shown = Seen(Draw(), {0.3f, 0, 0});
    dissolve->dissolveEnabled = true;
    // Switching the effect on collects nothing by itself; the list is filled when a frame runs.
    ASSERT_EQ(dissolve->_Materials, std::nullopt);
    dissolve->dissolveValue = 0.3f;
    EXPECT_TRUE(Near(Seen(Draw(), {0.3f, 0, 0}), shown));
    // The list has one entry for each renderer, so the shared material appears twice.
    EXPECT_EQ(*dissolve->_Materials, (std::vector{material, material}));
    EXPECT_TRUE(material->IsKeywordEnabled("ENABLE_NOSIE_DISSOLVE"));
    EXPECT_EQ(material->GetTexture("_DissolveNoiseTex"), MaterialDissolve::NoiseTexture());

    // Just under the noise of 0.502, so the quad is still there but lies within the glowing edge;
    // 0.3 was too far below to show it. At 0.55 the noise lies below the value, and the background
    // shows instead.
    dissolve->dissolveValue = 0.48f;
    const Color edge = Seen(Draw(), {0.3f, 0, 0});
    EXPECT_GT(edge.r, shown.r + 0.3f);
    dissolve->dissolveValue = 0.55f;
    EXPECT_TRUE(Near(Seen(Draw(), {-0.3f, 0, 0}), {0, 0, 0, 0}));

    dissolve->dissolveEnabled = false;
    EXPECT_TRUE(Near(Seen(Draw(), {-0.3f, 0, 0}), shown));
    EXPECT_FALSE(material->IsKeywordEnabled("ENABLE_NOSIE_DISSOLVE"));
    EXPECT_EQ(dissolve->_Materials, std::nullopt);
}

TEST_F(DissolveTest, DestroyedWhileOnItLeavesNothingDissolving) {
    dissolve->dissolveEnabled = true;
    dissolve->dissolveValue = 0.9f;
    Frame();
    // The effect is still on here, so the component's end has to clear the keyword from the
    // material, which lives on.
    engine::Destroy(dissolve);
    Frame();
    EXPECT_FALSE(material->IsKeywordEnabled("ENABLE_NOSIE_DISSOLVE"));
}

TEST_F(DissolveTest, MaterialsThatAreGoneAreSkipped) {
    dissolve->dissolveEnabled = true;
    Frame();
    // The component collected this material in the frame before. Both the next update and the
    // switching off must then pass over the dead entries and still empty the list.
    engine::DestroyImmediate(material);
    dissolve->dissolveValue = 0.9f;
    Frame();
    dissolve->dissolveEnabled = false;
    Frame();
    EXPECT_EQ(dissolve->_Materials, std::nullopt);
}

} // namespace
