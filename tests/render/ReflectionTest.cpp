/*
 * Checks two kinds of reflection: a mirrored image of the scene, rendered from a camera pose
 * reflected at a plane, and a screen-space trace laid over the finished frame. The pose
 * calculation is tested alone with worked positions, and the rest is drawn and sampled where the
 * mirror image of a known point must appear. Generators publish textures, vectors and keywords as
 * shader globals, so the tests also check that neutral values return when a generator stops. The
 * mirrored image needs a visible surface in the plane, which is why most of its tests create a
 * floor first.
 */
#include "render/CustomLightGPassGenerator.h"
#include "render/CustomLightScreenFakeReflectionGenerator.h"
#include "render/CustomLightScreenShadowGenerator.h"
#include "render/CustomLightScreenSpaceReflectionGenerator.h"
#include "render/CustomLightShadowMapGenerator.h"
#include "render/RenderLayers.h"
#include "render/StudioFloor.h"
#include "tests/render/RenderTest.h"
#include "tests/support/Near.h"

namespace {

using namespace test;
using engine::kUp;

constexpr const char* kKeyword = "_KEYWORD_CUSTOM_MIRROR_REFLECTION";

Vec3 Forward(const Quat& rotation) {
    return rotation * engine::kForward;
}

TEST(MirrorPose, MirrorsPositionAndViewDirectionAtThePlane) {
    using Generator = CustomLightScreenFakeReflectionGenerator;
    const float up45 = glm::radians(45.0f);
    // One camera pose above or on the plane y = 0, with the pose expected after mirroring. Both
    // directions have unit length.
    struct Case {
        Vec3 position;
        Vec3 forward;
        Vec3 mirroredPosition;
        Vec3 mirroredForward;
    };
    const Case cases[] = {
        // Facing the origin stays facing the origin.
        {{0, 1, -2}, glm::normalize(Vec3(0, -1, 2)), {0, -1, -2}, glm::normalize(Vec3(0, 1, 2))},
        // Looking away from the plane, where the view ray never meets it.
        {{0, 1, -2}, {0, std::sin(up45), std::cos(up45)}, {0, -1, -2}, {0, -std::sin(up45), std::cos(up45)}},
        // On the plane itself.
        {{1, 0, 0}, glm::normalize(Vec3(0, 1, 1)), {1, 0, 0}, glm::normalize(Vec3(0, -1, 1))},
    };
    for (const Case& test : cases) {
        // The last two arguments describe the plane as normal and offset, so that dot(normal, p) +
        // offset = 0 on it. Here that is the ground, y = 0.
        const auto [position, rotation] =
            Generator::MirroredPose(test.position, engine::LookRotation(test.forward), kUp, 0);
        EXPECT_TRUE(Near(position, test.mirroredPosition, 1e-5f));
        EXPECT_TRUE(Near(Forward(rotation), test.mirroredForward, 1e-5f));
        // A rotation cannot hold a reflection, so only position and view direction are mirrored.
        // The up vector must still point upward, or the image would come out upside down.
        EXPECT_GT((rotation * kUp).y, 0) << "keeps the world's up";
    }
    // Parallel to the plane: moved, orientation kept to the bit.
    const Quat level = engine::Euler(0, 30, 10);
    // With an offset of 0.5 the plane lies at y = -0.5. The point at y = 2 is 2.5 above it and
    // lands at 2 - 2 * 2.5 = -3.
    const auto [position, rotation] = Generator::MirroredPose({0, 2, 0}, level, kUp, 0.5f);
    EXPECT_TRUE(Near(position, Vec3(0, -3, 0), 1e-5f));
    // Compared exactly, not within a tolerance: a view parallel to the plane has the same mirrored
    // direction, so its rotation must pass through unchanged, roll included.
    EXPECT_EQ(rotation, level);
}

/// A red block standing on the plane y = 0, seen from above and in front.
class ReflectionTest : public RenderTest {
protected:
    ReflectionTest() {
        engine::Screen::Resize(128, 128);
        LookFrom({0, 1, -4});
        // The cube's centre at 0.5 puts its foot on the plane and its front face at z = -0.5,
        // which is why the samples below use that depth.
        block = Show(MakeCube(), Glowing({0.9f, 0.1f, 0.1f, 1}), {0, 0.5f, 0})->node();
        // The black background lets a texel without a reflection read as zero.
        mirror = Add<CustomLightScreenFakeReflectionGenerator>(
            [](auto& generator) { generator.m_white_background = false; });
    }

    /// The texel of the mirrored image that lies on the plane where the mirror image of `point` is seen.
    Color MirroredAt(const Vec3& point) const {
        const Picture picture = ReadPixels(globals().GetTexture("_CustomScreenMirrorReflection"));
        // Negating y gives the mirror image in the plane y = 0, so this helper does not follow a
        // turned or moved plane. The result is in screen pixels and indexes the image directly,
        // which requires an image of the screen's full size.
        const glm::ivec2 pixel = camera->WorldToScreenPoint(point * Vec3(1, -1, 1));
        // The rows of the two run in opposite directions: of 128 rows, screen row 10 is row 117 of
        // the image.
        return picture.at(pixel.x, picture.height - 1 - pixel.y);
    }

    Handle<Node> block;
    Handle<CustomLightScreenFakeReflectionGenerator> mirror;
};

TEST_F(ReflectionTest, TheMirroredImageFadesWithHeightAboveThePlane) {
    // The image is made where a surface in the plane reads it.
    Node::Create("StudioFloor")->AddComponent<StudioFloor>()->halfSize = 3;
    const Picture direct = Draw();
    const Color red = Seen(direct, {0, 0.3f, -0.5f});
    // Stops here if the block is not seen, since the comparisons below would otherwise hold for a
    // black picture too.
    ASSERT_GT(red.r, 0.5f);
    ASSERT_TRUE(globals().IsKeywordEnabled(kKeyword));
    for (const float height : {0.1f, 0.3f, 0.6f, 0.95f}) {
        // The image fades with the square of the remaining height, at a maximum distance of 1:
        // height 0.3 leaves 0.7 * 0.7 = 0.49, and 0.95 leaves almost nothing.
        const float share = (1 - height) * (1 - height);
        const Color seen = MirroredAt({0, height, -0.5f});
        EXPECT_NEAR(seen.a, share, 0.02f) << height;
        // The colour is scaled by the share as well as the alpha, so a reader can add it without
        // multiplying again.
        EXPECT_NEAR(seen.r, red.r * share, 0.03f) << height;
        EXPECT_NEAR(seen.g, red.g * share, 0.03f) << height;
    }
    // Beside the block nothing is mirrored: the black background.
    EXPECT_TRUE(Near(Vec3(MirroredAt({1.2f, 0.1f, -0.5f})), Vec3(0), 0.01f));
    EXPECT_EQ(globals().GetVector("_CustomScreenMirrorReflectionPlaneEquationParams"), Vec4(0, 1, 0, 0));
}

TEST_F(ReflectionTest, ThePlaneObjectTurnsAndMovesTheMirror) {
    const Handle<Node> plane = Node::Create("Mirror");
    plane->setPosition({2, 0, 0});
    plane->setEulerAngles({0, 0, 90});
    mirror->m_fake_reflection_plane = plane;
    Vec3 n;
    float d = 0;
    mirror->calculateMirrorPlaneDescription(n, d);
    // A quarter turn about z takes the object's up axis to (-1, 0, 0). For the point (2, 0, 0) to
    // lie on the plane the offset must be 2, since -1 * 2 + 2 = 0.
    EXPECT_TRUE(Near(n, Vec3(-1, 0, 0), 1e-5f));
    EXPECT_NEAR(d, 2, 1e-5f);

    mirror->m_fake_reflection_plane_up_axis = ESFRA_X;
    mirror->calculateMirrorPlaneDescription(n, d);
    // With x chosen as the up axis, the same turn takes (1, 0, 0) to (0, 1, 0).
    EXPECT_TRUE(Near(n, Vec3(0, 1, 0), 1e-5f));

    // A plane object that is destroyed counts as none.
    engine::Destroy(plane);
    // The destruction takes effect within a frame, so one must run before the plane falls back to
    // the ground.
    Frame();
    mirror->calculateMirrorPlaneDescription(n, d);
    EXPECT_EQ(n, kUp);
    EXPECT_EQ(d, 0);
}

TEST_F(ReflectionTest, SoftEdgesFadeWithHeightAsSolidSurfacesDo) {
    // Cards that cover less of each pixel than a solid surface's cut-off, where the block was, lit from the camera.
    block->SetActive(false);
    Node::Create("StudioFloor")->AddComponent<StudioFloor>()->halfSize = 3;
    AddLight<CustomLightDirectional>({0, 1, -4});
    const auto faint = engine::Create<engine::Texture2D>(1, 1);
    // An alpha of 0.3 makes the card's coverage partial everywhere, whatever texel is read.
    faint->SetPixels(std::vector{Color(1, 1, 1, 0.3f)});
    for (const char* shader :
         {"Corvanta/Avatar/ECAvatarHairTwice", "Corvanta/Avatar/ECAvatarHairTransparent", "Corvanta/Avatar/Eyelash"}) {
        SCOPED_TRACE(shader);
        const Handle<engine::Material> material = MakeMaterial(shader);
        material->SetTexture("_MainTex", faint);
        material->SetColor("_MainColor", Color(1));
        const Handle<Node> card = Show(MakeQuad(), material, {0, 0.5f, -0.5f})->node();
        // With so large a distance the fade at height 0.6 is practically 1, which gives the
        // unfaded colour as a reference for the same texel.
        mirror->m_mirror_reflection_max_distance = 1e6f;
        Draw();
        const Color whole = MirroredAt({0, 0.6f, -0.5f});
        // Without a visible card, zero would equal 0.16 times zero and the check below would prove
        // nothing.
        ASSERT_GT(whole.r + whole.g + whole.b, 0.05f);
        mirror->m_mirror_reflection_max_distance = 1;
        Draw();
        const Color faded = MirroredAt({0, 0.6f, -0.5f});
        // At a distance of 1 the share for height 0.6 is 0.4 * 0.4 = 0.16.
        EXPECT_TRUE(Near(Vec3(faded), Vec3(whole) * 0.16f, 0.02f));
        // Removed at once, so that the next shader's card is not drawn over this one.
        engine::DestroyImmediate(card);
    }
}

TEST_F(ReflectionTest, TheFloorAddsAShareOfTheMirroredImage) {
    const auto floor = Node::Create("StudioFloor")->AddComponent<StudioFloor>();
    floor->halfSize = 2;
    floor->reflection = 0.5f;
    const Picture picture = Draw();
    picture.Save("mirror-floor");
    const Color mirrored = MirroredAt({0, 0.1f, -0.5f});
    // The point 0.1 below the floor is where the eye sees the mirror image of the point 0.1 above
    // it, so both samples lie on the same texel.
    const Color seen = Seen(picture, {0, -0.1f, -0.5f});
    // The image already carries its height fade, so only the floor's own share of 0.5 is left to
    // apply.
    EXPECT_NEAR(seen.r, 0.5f * mirrored.r, 0.02f);
    EXPECT_GT(seen.r, 0.2f);
    // Where nothing stands the floor adds nothing to the black background.
    EXPECT_TRUE(Near(Vec3(Seen(picture, {0.7f, 0, -1.5f})), Vec3(0), 0.01f));
}

TEST_F(ReflectionTest, SwitchedOffDisabledOrDestroyedItPublishesTheNeutralValues) {
    // The neutral state consists of the keyword off, a small default texture 4 texels wide, a
    // distance of 1 and a zero plane vector. The label tells which way of stopping failed.
    const auto expectNeutral = [&](const char* what) {
        EXPECT_FALSE(globals().IsKeywordEnabled(kKeyword)) << what;
        EXPECT_EQ(globals().GetTexture("_CustomScreenMirrorReflection")->width(), 4) << what;
        EXPECT_EQ(globals().GetFloat("_CustomScreenMirrorReflectionMaxDistance"), 1) << what;
        EXPECT_EQ(globals().GetVector("_CustomScreenMirrorReflectionPlaneEquationParams"), Vec4(0)) << what;
    };
    // A value other than the neutral 1, so that the return to 1 can be seen.
    mirror->m_mirror_reflection_max_distance = 0.4f;
    Frame();
    ASSERT_TRUE(globals().IsKeywordEnabled(kKeyword));
    mirror->m_fake_reflection_open = false;
    Frame();
    expectNeutral("switched off");

    mirror->m_fake_reflection_open = true;
    Frame();
    EXPECT_EQ(globals().GetFloat("_CustomScreenMirrorReflectionMaxDistance"), 0.4f);
    mirror->setEnabled(false);
    Frame();
    expectNeutral("disabled");

    // Enabled again, it takes its place in the driver once more.
    mirror->setEnabled(true);
    Frame();
    EXPECT_TRUE(globals().IsKeywordEnabled(kKeyword));
    // A log entry would mean that disabling had not given up the generator's place in the driver.
    EXPECT_FALSE(Logged("taken"));

    engine::Destroy(mirror->node());
    Frame();
    expectNeutral("destroyed");
    EXPECT_FALSE(Logged("Error"));
}

TEST_F(ReflectionTest, ARatioGivesASmallerImageAndTheScreenShadowComesBack) {
    Add<CustomLightShadowMapGenerator>();
    Add<CustomLightScreenShadowGenerator>();
    AddLight<CustomLightDirectional>({-3, 3, 0}, [](CustomLightDirectional& light) { light.m_shadow_opened = true; });
    // Either shadow keyword will do, as the scaled variant is also a working shadow. The width
    // must be the screen's 128 and not that of the mirror, because the mirror's own drawing may
    // not leave its settings behind.
    const auto expectScreenShadow = [&] {
        EXPECT_TRUE(globals().IsKeywordEnabled("_KEYWORD_CUSTOM_SCREEN_SHADOW") ||
                    globals().IsKeywordEnabled("_KEYWORD_CUSTOM_SCREEN_SHADOW_SCALED"));
        EXPECT_EQ(globals().GetTexture("_CustomScreenShadow")->width(), 128);
    };
    mirror->m_resolution = ESFRR_Quarter;
    Frame();
    // A quarter of 128 is 32; only the mirrored image shrinks, not the screen shadow.
    EXPECT_EQ(globals().GetTexture("_CustomScreenMirrorReflection")->width(), 32);
    expectScreenShadow();
    // The number is outside the listed ratios. It must be reported and treated as full size, which
    // gives 128 again.
    mirror->m_resolution = static_cast<EScreenFakeReflectionRatio>(7);
    Frame();
    EXPECT_EQ(globals().GetTexture("_CustomScreenMirrorReflection")->width(), 128);
    EXPECT_TRUE(Logged("CustomLight's screen fake reflection is opened, but resolution is bad, use Full RT instead"));
    expectScreenShadow();
}

TEST_F(ReflectionTest, TheMirrorLeavesOutTheLayersThatItDoesNotShow) {
    Node::Create("StudioFloor")->AddComponent<StudioFloor>()->halfSize = 3;
    for (const int layer : {RenderLayers::kUnmirrored, RenderLayers::kOrderIndependent}) {
        block->setLayer(layer);
        Draw();
        EXPECT_TRUE(Near(Vec3(MirroredAt({0, 0.3f, -0.5f})), Vec3(0), 0.01f)) << layer;
    }
    block->setLayer(RenderLayers::kDefault);
    Draw();
    // Back on the default layer the block must return. This shows that the black results above
    // came from the layers and not from a mirror that had stopped working.
    EXPECT_GT(MirroredAt({0, 0.3f, -0.5f}).r, 0.2f);
}

/// The same block on a glossy floor, with a G pass for the trace.
class ScreenSpaceReflectionTest : public RenderTest {
protected:
    ScreenSpaceReflectionTest() {
        engine::Screen::Resize(128, 128);
        LookFrom({0, 1, -4});
        // The trace reads the scene's surfaces from this pass, so the fixture adds it along with
        // the reflection generator.
        Add<CustomLightGPassGenerator>();
        ssr = Add<CustomLightScreenSpaceReflectionGenerator>();
        ShowFloor(Lit({0.2f, 0.2f, 0.2f, 1}, 0, 1), 6);
        Show(MakeCube(), Glowing({0.9f, 0.1f, 0.1f, 1}), {0, 0.5f, 0});
    }

    /// The presented frame, with the reflections laid over it.
    std::pair<Picture, Picture> Reflected() {
        Frame();
        const Handle<engine::RenderTexture> frame = driver->externalFinalRT();
        const Picture before = ReadPixels(frame);
        EXPECT_TRUE(CustomLightScreenSpaceReflectionGenerator::LayOver(frame));
        return {before, ReadPixels(frame)};
    }

    Handle<CustomLightScreenSpaceReflectionGenerator> ssr;
};

TEST_F(ScreenSpaceReflectionTest, TheFloorShowsTheBlockWhereItsMirrorImageIs) {
    // Without blur the reflection keeps its place and strength, which the thresholds below rely
    // on.
    ssr->m_blurType = ESSRBT_None;
    const auto [before, after] = Reflected();
    after.Save("screen-space-reflection");
    const Color red = Seen(before, {0, 0.3f, -0.5f});
    const Color plain = Seen(before, {0, 0, -0.8f});
    const Color reflected = Seen(after, {0, -0.3f, -0.5f});
    // The gain over plain floor is measured, not the colour itself, because the lit floor already
    // has some red. The limit on green then excludes a reflection that merely brightens.
    EXPECT_GT(reflected.r - plain.r, 0.3f * red.r);
    EXPECT_LT(reflected.g, plain.g + 0.1f);
    // The block itself, and the floor where nothing is reflected, stay as they were.
    EXPECT_TRUE(Near(Vec3(Seen(after, {0, 0.3f, -0.5f})), Vec3(red), 0.02f));
    EXPECT_TRUE(Near(Vec3(Seen(after, {0.7f, 0, -1.5f})), Vec3(Seen(before, {0.7f, 0, -1.5f})), 0.02f));
}

TEST_F(ScreenSpaceReflectionTest, TheBlurRunsTheAskedNumberOfPasses) {
    struct Case {
        ESSRBlurType type;
        int count;
        int passes;
    };
    // A 2D blur takes one pass for each iteration, while a 1D blur takes two, so 2 iterations make
    // 4 passes. A count of zero, or no blur type, makes none whatever the other setting says.
    for (const Case test : {Case{ESSRBT_2D, 3, 3}, Case{ESSRBT_2D, 4, 4}, Case{ESSRBT_2D, 0, 0}, Case{ESSRBT_1D, 2, 4},
                            Case{ESSRBT_None, 4, 0}}) {
        ssr->m_blurType = test.type;
        ssr->m_blurIterationCount = test.count;
        Reflected();
        EXPECT_EQ(ssr->blurPassCount(), test.passes) << test.type << " " << test.count;
    }
    // Blurred, the reflection is still there.
    const auto [before, after] = Reflected();
    EXPECT_GT(Seen(after, {0, -0.3f, -0.5f}).r - Seen(before, {0, -0.3f, -0.5f}).r, 0.1f);
}

TEST_F(ScreenSpaceReflectionTest, SwitchedOffItLaysNothingOver) {
    ssr->m_doSSR = false;
    Frame();
    // The return value tells the caller that nothing was laid over, so the frame can be used as it
    // is.
    EXPECT_FALSE(CustomLightScreenSpaceReflectionGenerator::LayOver(driver->externalFinalRT()));
    ssr->m_doSSR = true;
    ssr->m_resolution = ESSRR_Half;
    Reflected();
    // Having been switched off and on again and changed to half size, it must still be the
    // generator that the manager hands out.
    EXPECT_EQ(CustomLightManager::takeScreenSpaceReflectionGenerator(), ssr);
}

} // namespace
