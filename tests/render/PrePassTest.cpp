/*
 * Checks the pass that computes bounced light ahead of the main step and lets the main step fetch
 * the result. The scene is drawn with the pass on and off and compared pixel by pixel, and then
 * the pass is switched off, disabled, invalidated and destroyed in turn. Two global shader
 * keywords tell the shaders which stage is running, so one left on by mistake would affect every
 * later draw.
 */
#include "render/CustomLightDefaultTextureProvider.h"
#include "render/CustomLightGIRuntimeOptimizationalProcessor.h"
#include "render/OITManager.h"
#include "render/RenderLayers.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;

constexpr const char* kGenerating = "_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_GENERATING_RENDERING";
constexpr const char* kFetch = "_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING";

/// Lit shapes and a see-through pane before them.
class PrePassTest : public RenderTest {
protected:
    PrePassTest() {
        LookFrom({0, 1, -2.5f});
        AddLight<CustomLightDirectional>({1, 2, -1});
        ShowFloor(Lit({0.8f, 0.5f, 0.3f, 1}));
        Show(MakeSphere(), Lit({0.3f, 0.6f, 0.9f, 1}, 0.4f), {0, 0.4f, 0}, Vec3(0.8f));
        const auto pane = MakeMaterial("Corvanta/DefaultTransparent");
        pane->SetColor("_Color", {0.2f, 0.8f, 0.2f, 0.4f});
        // Registers the pane with the order-independent pass, so that the scene contains something
        // that the pre-pass has to leave out.
        OITManager::TryAddTransparentGameObject(Show(MakeQuad(), pane, {0.3f, 0.5f, -0.6f}, Vec3(0.5f))->node());
        prePass = Add<CustomLightGIRuntimeOptimizationalProcessor>();
    }

    Handle<CustomLightGIRuntimeOptimizationalProcessor> prePass;
};

TEST_F(PrePassTest, MovesOnlyWhereTheBouncedLightIsComputed) {
    // The switch is set before each draw, and the picture without the pass is the reference. A
    // tolerance of 2 / 255 allows for rounding between the two ways.
    prePass->m_optimizational_do = false;
    const Picture without = Draw();
    prePass->m_optimizational_do = true;
    const Picture with = Draw();
    // After a whole frame the fetch keyword stays on, while the generating keyword has to be off
    // again or later draws would take the wrong branch.
    EXPECT_TRUE(globals().IsKeywordEnabled(kFetch));
    EXPECT_FALSE(globals().IsKeywordEnabled(kGenerating));
    for (std::size_t i = 0; i < with.pixels.size(); ++i)
        ASSERT_TRUE(Near(with.pixels[i], without.pixels[i], 2.0f / 255)) << i;
    // It drew the view, without the see-through layer, whose buffers only the main step has.
    EXPECT_GT(ReadPixels(prePass->peekDiffusionTexture()).center().a, 0.5f);
    EXPECT_FALSE(prePass->peekCamera()->cullingMask() & RenderLayers::Mask(RenderLayers::kOrderIndependent));
}

TEST_F(PrePassTest, OffDisabledOrDestroyedItLeavesBothKeywordsOff) {
    const auto keywordsOff = [] {
        return !globals().IsKeywordEnabled(kGenerating) && !globals().IsKeywordEnabled(kFetch);
    };
    Frame();
    prePass->m_optimizational_do = false;
    Frame();
    EXPECT_TRUE(keywordsOff());
    // Switching off also releases the texture, so the global slot has to be pointed at the default
    // black one instead of keeping a destroyed texture.
    EXPECT_FALSE(prePass->peekDiffusionTexture());
    EXPECT_EQ(Handle<engine::Texture>(globals().GetTexture("_CustomGIRuntimeScreenReflectionTexture")),
              CustomLightDefaultTextureProvider::takeARGB32Black());
    prePass->m_optimizational_do = true;
    Frame();
    EXPECT_FALSE(keywordsOff());
    prePass->setEnabled(false);
    // No frame is run in between: disabling clears the keywords at once, as do the invalidation
    // and the destruction below.
    EXPECT_TRUE(keywordsOff());
    prePass->setEnabled(true);
    Frame();
    CustomLightManager::setScreenImagesValid(false);
    EXPECT_TRUE(keywordsOff());
    // Invalid screen images last only until the next frame, which makes them again and turns
    // fetching back on.
    Frame();
    EXPECT_FALSE(keywordsOff());
    engine::DestroyImmediate(prePass->node());
    EXPECT_TRUE(keywordsOff());
}

} // namespace
