/*
 * Draws a small scene through the driver and the main scene camera, then compares sampled pixels,
 * draw counters and published values with worked-out expectations. The fixture supplies the scene
 * and the frame store, and a test attaches effects to the main camera's node, sets up interface
 * cameras or places a screen background before it draws. The store's enabled and paused switches
 * decide whether a frame is drawn anew or repeated, so the order in which a test sets them around
 * its first draw is part of what it checks. Background tests also depend on the node's name, which
 * selects how the background is drawn.
 */
#include "engine/graphics/Graphics.h"
#include "render/CustomLightGPassGenerator.h"
#include "render/InterfaceCameras.h"
#include "render/LastFrameSceneRT.h"
#include "render/RenderLayers.h"
#include "render/ScreenBackground.h"
#include "render/ScreenPostprocess.h"
#include "tests/render/RenderTest.h"

namespace {

using namespace test;

constexpr Color kBrown{0.6f, 0.4f, 0.2f, 1};
constexpr Color kBlue{0, 0, 0.8f, 1};

/// A brown square in the middle of the picture.
class MainSceneTest : public RenderTest {
protected:
    // The effect goes on the main scene camera's own node, so that camera must exist when this is
    // called, and a test that shuts it down loses the effect's host.
    template <class Effect>
    Handle<Effect> AddEffect() {
        return MainSceneRTCamera::instance()->node()->AddComponent<Effect>();
    }
    // At a scale of 0.4 the blue quad is smaller than the brown square, so a sample at x = 0.4
    // still meets brown while the centre meets blue.
    static void ShowBlue(int layer, const Vec3& position) {
        Show(MakeQuad(), Glowing(kBlue), position, Vec3(0.4f))->node()->setLayer(layer);
    }
    // Starts from the driver camera's settings so that both views line up pixel for pixel. The
    // depth is set after the copy, so the copy cannot overwrite it.
    Handle<engine::Camera> InterfaceCamera() const {
        const auto result = Node::Create()->AddComponent<engine::Camera>();
        result->CopyFrom(*camera);
        result->setDepth(10);
        return result;
    }

    Handle<engine::MeshRenderer> square = Show(MakeQuad(), Glowing(kBrown));
    // A reference to the shared store, not a copy: switches set through it act on the same store
    // that the drawing uses.
    LastFrameSceneRT& store = LastFrameSceneRT::instance();
};

TEST_F(MainSceneTest, GammaAppliesTheLevelsAndCostsNothingWhenNeutral) {
    const auto effect = AddEffect<ScreenPostprocessGamma>();
    Frame();
    // Counted on the second frame, so that work done once at first use does not enter the count.
    const engine::GraphicsCounters neutral = Count([this] { Frame(); });
    EXPECT_EQ(neutral.draws + neutral.copies, 2U) << "the square, and presenting it";

    effect->gammaMinLevel = 0.25f;
    effect->gammaMaxLevel = 0.75f;
    effect->gamma = 2;
    // Each channel is moved to the range between the levels and then raised to 1 / gamma. Red
    // gives (0.6 - 0.25) / 0.5 = 0.7 and green 0.3, before the square root; blue gives -0.1, which
    // is clamped to 0.
    EXPECT_TRUE(Near(Draw().center(), {std::sqrt(0.7f), std::sqrt(0.3f), 0, 1}, 0.015f));
}

TEST_F(MainSceneTest, AFreezeHoldsThePictureFromItsFirstFrame) {
    // Pausing alone stores nothing: while the store is off it has no texture, and a capture throws
    // instead of returning an empty picture.
    store.setPauseSceneRender(true);
    Frame();
    EXPECT_FALSE(store.rt());
    EXPECT_THROW(store.CaptureWithUI(true, {}), engine::NullReferenceError);

    store.setEnabled(true);
    // The store is switched on while already paused, so this first draw still renders the scene
    // and becomes the held picture. The change to blue below must then stay unseen until the pause
    // ends.
    EXPECT_TRUE(Near(Draw().center(), kBrown));
    square->setSharedMaterial(Glowing(kBlue));
    EXPECT_TRUE(Near(Draw().center(), kBrown));
    store.setPauseSceneRender(false);
    EXPECT_TRUE(Near(Draw().center(), kBlue));
}

// As after a shutdown and a resume, when the old picture may be of another user's avatar.
TEST_F(MainSceneTest, AFreezeNeverShowsAFrameFromBeforeTheStoreWasSwitchedOff) {
    store.setEnabled(true);
    Frame();
    store.setEnabled(false);
    square->setSharedMaterial(Glowing(kBlue));
    store.setEnabled(true);
    store.setPauseSceneRender(true);
    // Brown would mean that the picture stored before the switch-off had survived it. The first
    // frozen frame has to be drawn anew.
    EXPECT_TRUE(Near(Draw().center(), kBlue));
}

TEST_F(MainSceneTest, EachEyeHasItsOwnFrameBackgroundShiftAndInterfaceView) {
    const auto background = Node::Create()->AddComponent<ScreenBackground>();
    const auto ui = Global<InterfaceCameras>().mainCamera = InterfaceCamera();
    // Disabled and with an empty culling mask, this camera adds nothing to the picture, so the
    // colours below come from the scene alone while its pose is still updated per eye.
    ui->setEnabled(false);
    ui->setCullingMask(0);
    ui->setClearFlags(engine::CameraClearFlags::Depth);
    ui->node()->SetParent(Node::Create(), false);
    // The parent's scale of a half makes local and world offsets differ: a local x of 0.072 is
    // 0.036 in the world. The check below is on the local value.
    ui->node()->parent()->setLocalScale(Vec3(0.5f));
    DRRenderParams view(camera);
    view.setCameraCullingMask(RenderLayers::Mask(RenderLayers::kDefault));
    view.setCameraClearFlags(engine::CameraClearFlags::SolidColor);
    view.setViewLocalPosition({0, 0, -3});
    view.setVREyeConverageAngle(4);
    store.setEnabled(true);

    for (const bool frozen : {false, true}) {
        store.setPauseSceneRender(frozen);
        for (const auto& [eye, side, color] :
             {std::tuple(EPVT_LeftEyeView, -1.0f, kBrown), std::tuple(EPVT_RightEyeView, 1.0f, kBlue)}) {
            // In the frozen round the square is black, so brown or blue can only come from the
            // frame stored for that eye. One store shared by both eyes would show blue, the last
            // one drawn, in the left eye too.
            square->setSharedMaterial(Glowing(frozen ? Color(0, 0, 0, 1) : color));
            view.m_view_type = eye;
            MainSceneRTCamera::instance()->DRMultipleRender(view);
            EXPECT_TRUE(Near(ReadPixels(driver->externalFinalRT()).center(), color));
            EXPECT_EQ(background->runtimeMaterial()->GetVector("screenOffset").x, -0.06f * side);
            EXPECT_EQ(ui->node()->localPosition(), Vec3(0.072f * side, 0, -500));
            EXPECT_NEAR(ui->node()->eulerAngles().y, 4, 1e-3);
        }
    }
}

TEST_F(MainSceneTest, AResizeIsFollowedEvenWhileFrozen) {
    store.setEnabled(true);
    store.setPauseSceneRender(true);
    Frame();
    engine::Screen::Resize(128, 32);
    const Picture picture = Draw();
    EXPECT_EQ(driver->externalFinalRT()->width(), 128);
    // The view is now four times as wide as high. The old square picture, merely stretched to this
    // shape, would still be brown at x = 0.6, so black there shows that the scene was rendered
    // again at the new size.
    EXPECT_TRUE(Near(Seen(picture, {0.4f, 0, 0}), kBrown));
    EXPECT_TRUE(Near(Seen(picture, {0.6f, 0, 0}), Color(0)));
}

TEST_F(MainSceneTest, ShutdownReleasesThePictureAndAResumeDrawsAgain) {
    Frame();
    MainSceneRTCamera::Shutdown();
    EXPECT_FALSE(driver->externalFinalRT());
    // With the main scene camera shut down a frame can still be run, but it leaves the picture
    // black.
    EXPECT_TRUE(Near(Draw().center(), Color(0)));
    MainSceneRTCamera::Initialize();
    EXPECT_TRUE(Near(Draw().center(), kBrown));
}

TEST_F(MainSceneTest, TheInterfaceIsDrawnOverTheSceneButNotStored) {
    // The blue quad lies behind the brown square, so it can be seen at the centre only if the
    // interface is not tested against the scene's depth.
    ShowBlue(RenderLayers::kMainInterface, {0, 0, 1});
    const auto ui = Global<InterfaceCameras>().mainCamera = InterfaceCamera();
    store.setEnabled(true);
    for (const bool drawsItself : {true, false}) {
        ui->setEnabled(drawsItself);
        // The interface must appear whether its camera is enabled or not, and in both cases the
        // stored picture must keep the brown that lies under it.
        EXPECT_TRUE(Near(Draw().center(), kBlue));
        EXPECT_TRUE(Near(ReadPixels(store.rt()).center(), kBrown));
    }

    ui->setEnabled(true);
    ui->setTargetTexture(nullptr);
    const auto capture = engine::Create<engine::RenderTexture>(store.rt()->desc());
    // At x = 0.4 there is scene but no interface. The flag decides whether the stored scene is
    // laid under the interface: brown with it, black without.
    EXPECT_TRUE(Near(Seen(ReadPixels(store.CaptureWithUI(true, capture)), {0.4f, 0, 0}), kBrown));
    EXPECT_TRUE(Near(Seen(ReadPixels(store.CaptureWithUI(false, capture)), {0.4f, 0, 0}), Color(0)));
    EXPECT_TRUE(Near(ReadPixels(capture).center(), kBlue));
}

TEST_F(MainSceneTest, TheExtraLayersAreHiddenByTheScenesDepth) {
    const Vec3 behind(0, 0, 1);
    const Vec3 beside(0.8f, 0, 0);
    for (const int layer : {RenderLayers::kGlowScene, RenderLayers::kGlowAndBloom, RenderLayers::kWorldOverlay}) {
        ShowBlue(layer, behind);
        // The remainder of the layer number by four picks the side: 1 turns the offset to (0, 0.8,
        // 0), 2 to (-0.8, 0, 0) and 3 to (0, -0.8, 0). Each layer thus has one quad hidden behind
        // the square and one in the open.
        ShowBlue(layer, engine::AngleAxis(90.0f * static_cast<float>(layer % 4), engine::kForward) * beside);
    }
    Add<CustomLightGPassGenerator>();
    AddEffect<PostGlowBloomScene>();
    (Global<InterfaceCameras>().worldCamera = InterfaceCamera())->setEnabled(false);
    const Picture picture = Draw();
    EXPECT_TRUE(Near(picture.center(), kBrown));
    // The layer at the top is absent from the main picture and appears only in the glow image read
    // below.
    EXPECT_TRUE(Near(Seen(picture, {0, 0.8f, 0}), Color(0)));
    EXPECT_TRUE(Near(Seen(picture, {-0.8f, 0, 0}), kBlue));
    EXPECT_TRUE(Near(Seen(picture, {0, -0.8f, 0}), kBlue));

    MainSceneRTCamera::instance()->RenderGlowScene();
    const Picture glow = ReadPixels(MainSceneRTCamera::instance()->glowRT());
    // The glow image holds no brown, but the square's depth still cuts out the quad behind it,
    // which leaves the centre black.
    EXPECT_TRUE(Near(glow.center(), Color(0)));
    EXPECT_TRUE(Near(Seen(glow, {0, 0.8f, 0}), kBlue));
}

TEST_F(MainSceneTest, AHighDynamicRangeSceneLooksTheSameOnceConverted) {
    lightRoot->GetComponent<CustomLightManager>()->m_HDR_render = true;
    const auto conversion = AddEffect<CustomLightPostProcessLinear2sRGB>();
    EXPECT_TRUE(Near(Draw().center(), kBrown, 0.02f));
    conversion->m_do = false;
    // Without the conversion the linear value is presented: 0.6 in sRGB is ((0.6 + 0.055) / 1.055)
    // ^ 2.4, about 0.3185.
    EXPECT_NEAR(Draw().center().r, 0.3185f, 0.01f);
}

TEST_F(MainSceneTest, SharpeningAndVolumeLightChangeOnlyWhatTheyShould) {
    const auto sharpening = AddEffect<CustomLightPostProcessHP>();
    AddEffect<CustomLightPostProcessVL>();
    // The white volume light texture alone must change nothing. It counts only once the flag
    // further down is set to 1, and then it turns the whole centre white.
    globals().SetTexture("_CustomScreenVL", engine::Texture2D::whiteTexture());
    const Picture picture = Draw();
    EXPECT_TRUE(Near(picture.center(), kBrown));
    EXPECT_EQ(sharpening->m_source_texture_size, Vec4(64, 64, 1 / 64.0f, 1 / 64.0f));
    // The square's last column has one black neighbour of four.
    EXPECT_NEAR(picture.at(46, 32).r, 0.6f * 1.125f, 0.01f);

    globals().SetInt("_CustomScreenVLUsed", 1);
    EXPECT_TRUE(Near(Draw().center(), Color(1)));
}

TEST_F(MainSceneTest, TheOuterGlowSurroundsTheSceneAndFades) {
    const auto effect = AddEffect<ScreenPostprocessAtmosphere>();
    effect->mOuterGlowColor = {0, 1, 0, 1};
    effect->mOuterDownSamplerTimes = 1;
    const Picture picture = Draw();
    EXPECT_TRUE(Near(picture.center(), kBrown));
    // Column 48 is just outside the square's right edge and column 62 almost at the picture's
    // border, so the two samples show the glow starting strongly and fading outward. The zero red
    // shows that the square's own colour does not spread.
    EXPECT_GT(picture.at(48, 32).g, 0.4f);
    EXPECT_EQ(picture.at(48, 32).r, 0);
    EXPECT_LT(picture.at(62, 32).g, 0.02f);
}

TEST_F(MainSceneTest, TheBackgroundLiesBehindFadesAndShelters) {
    const auto background = Node::Create()->AddComponent<ScreenBackground>();
    background->material = MakeMaterial("Util/SimpleScreenQuad");
    background->material->SetColor("_Color", kBlue);
    background->UpdateData();
    EXPECT_TRUE(Near(Draw().at(1, 1), kBlue));
    EXPECT_TRUE(Near(Draw().center(), kBrown));

    MaterialVector4Tween::Add<ScreenBackground::TweenColor>(background->node(), 0.1f, Color(0, 1, 0, 1));
    Frames(10);
    EXPECT_TRUE(Near(Draw().at(1, 1), {0, 1, 0, 1}));
    // The tween writes to the runtime material, so the material that was assigned keeps its blue.
    EXPECT_EQ(background->material->GetColor("_Color"), kBlue);

    background->SetShelterScene();
    EXPECT_TRUE(Near(Draw().center(), Color(1)));

    // A new material ends the old one under a running tween.
    MaterialVector4Tween::Add<ScreenBackground::TweenColor>(background->node(), 1, Color(0));
    background->material = {};
    background->UpdateData();
    // The update also puts the background behind the scene again, after the sheltering above had
    // covered the square.
    EXPECT_TRUE(Near(Draw().center(), kBrown));
    EXPECT_TRUE(Near(Draw().at(1, 1), Color(1)));
}

TEST_F(MainSceneTest, TheSceneBackgroundIsCopiedInUntilItChanges) {
    const auto background = Node::Create("SceneBackground")->AddComponent<ScreenBackground>();
    background->material = MakeMaterial("Util/SimpleScreenQuad");
    background->material->SetColor("_Color", kBlue);
    background->UpdateData();
    const auto draws = [&] { return Count([&] { Draw(); }).draws; };
    // The first draw also fills the copy. It has to come before the steady count, or that count
    // would include the extra draw.
    const Picture copied = Draw();
    const std::uint64_t steady = draws();
    EXPECT_TRUE(Near(copied.at(1, 1), kBlue));
    EXPECT_TRUE(Near(copied.center(), kBrown));

    // A change draws it once, into the copy.
    background->runtimeMaterial()->SetColor("_Color", Color(0, 1, 0, 1));
    EXPECT_EQ(draws(), steady + 1);
    EXPECT_EQ(draws(), steady);
    EXPECT_TRUE(Near(Draw().at(1, 1), {0, 1, 0, 1}));

    // Drawn as a renderer, it gives the same pixels.
    background->runtimeMaterial()->SetColor("_Color", kBlue);
    // This draw takes up the colour change. Without it, the count after the renaming would mix the
    // refreshed copy with the renderer's own draw.
    Draw();
    background->node()->setName("Other");
    EXPECT_EQ(draws(), steady + 1);
    EXPECT_EQ(Draw().pixels, copied.pixels);

    // In front of the scene it is drawn there.
    background->node()->setName("SceneBackground");
    background->SetShelterScene();
    EXPECT_TRUE(Near(Draw().center(), Color(1)));
}

TEST_F(MainSceneTest, ThePreviewBackgroundIsDrawnOnlyFromItsOwnMaterial) {
    const Owned<engine::RenderTexture> target = engine::Create<engine::RenderTexture>(engine::RenderTextureDesc{8, 8});
    const auto drawPreview = [&] {
        const engine::Graphics::TargetScope scope(target);
        // Each preview starts from black, so a call that draws nothing reads back as Color(0).
        engine::Graphics::Clear(false, true, Color(0));
        ScreenBackground::ManuallyRenderPreviewBackground();
        return ReadPixels(target).center();
    };
    const auto background = Node::Create("SceneBackground")->AddComponent<ScreenBackground>();
    EXPECT_TRUE(Near(drawPreview(), Color(0))) << "a background without a material of its own";

    background->material = MakeMaterial("Util/SimpleScreenQuad");
    background->material->SetColor("_Color", kBlue);
    // No update is called after the material is assigned: the preview takes the colour without
    // one.
    EXPECT_TRUE(Near(drawPreview(), kBlue));
    background->node()->setName("Other");
    EXPECT_TRUE(Near(drawPreview(), Color(0)));
}

} // namespace
