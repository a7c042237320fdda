/*
 * Drives screen captures, portrait cutting and avatar turning through the running module and
 * checks what is left behind afterwards. A capture request is queued with the host and takes
 * effect while frames run, so the tests queue it, step frames, and then look at the render driver,
 * the camera controller, the avatar and the files written. The capture tests share one final check
 * that everything a capture takes hold of has been released, whether it succeeded, failed or was
 * cut short. The portrait cut is tested apart from this, by calling the native save function on an
 * image made by hand.
 */
#include "app/GameInit.h"
#include "app/SdkAppFramework.h"
#include "avatar/animation/VNAnimator.h"
#include "engine/base/NameHash.h"
#include "engine/input/Input.h"
#include "render/OITManager.h"
#include "render/PlatformRenderDriver.h"
#include "states/camera/CosmeticCameraController.h"
#include "tessil/api/capture.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "wardrobe/ECAvatarManager.h"

#include <array>
#include <set>

using engine::TouchPhase;

namespace {

engine::Image ReadPng(const std::filesystem::path& path) {
    const std::string file = test::ReadFile(path);
    return engine::DecodePng(Bytes(file.begin(), file.end()));
}

class CaptureTest : public ShownAvatarTest {
protected:
    // Only queues the request. A test has to run frames before it can expect a held pose, a file
    // or an error box.
    void Capture() {
        host.Queue("System", "CaptureScreen", 0,
                   {{"capturedImagePathName", portrait}, {"srcPhotoImagePathName", whole}});
    }

    // Gives a capture four frames to finish or give up, then checks that nothing it held is still
    // held: rendering, the camera, the avatar's pose and its temporary root nodes.
    void ExpectAllGivenBack() {
        Frames(4);
        const auto controller =
            std::static_pointer_cast<CosmeticCameraController>(SdkApp::SdkAppFramework::instance()->cameraController());
        EXPECT_FALSE(PlatformRenderDriver::instance()->pauseRender());
        EXPECT_FALSE(controller->isLocked());
        EXPECT_TRUE(controller->depressResetState());
        // The avatar may have been removed while the capture ran, and then there is no pose to
        // check.
        EXPECT_FALSE(avatar && avatar->animator()->forcePoseSkeletonData());
        for (const Handle<Node>& root : Node::roots())
            EXPECT_THAT(root->name(), testing::Not(testing::StartsWith("__ScreenCapture")));
    }

    const std::filesystem::path portrait = data.path() / "photos/portrait.png";
    const std::filesystem::path whole = data.path() / "photos/whole.png";
};

using CosmetStateTest = ShownAvatarTest;
using CapturedFileTest = test::GraphicsTest;

} // namespace

TEST_F(CaptureTest, OverlappingCapturesWriteThePhotoAndRenderingGoesOn) {
    Frame();
    Capture();
    Capture();
    Frame();
    // One frame after the requests the capture is still under way, with rendering paused and the
    // pose forced. Without this check the later one could pass on a capture that never began.
    EXPECT_TRUE(PlatformRenderDriver::instance()->pauseRender() && avatar->animator()->forcePoseSkeletonData());
    ExpectAllGivenBack();
    EXPECT_EQ(ReadPng(whole).height, 64);
    EXPECT_GT(ReadPng(portrait).height, 0);
}

TEST_F(CaptureTest, ThePhotoHasTheSeeThroughLayerButNotTheMainViewsImages) {
    // Before the face, where only the capture's own view has it in the middle.
    const Owned<engine::Mesh> quad = test::MakeQuad();
    const Owned<engine::Material> veil = test::MakeMaterial("Corvanta/DefaultTransparent");
    veil->SetColor("_Color", {0, 0, 0, 0.9f});
    // The quad is black at 0.9 opacity, so it darkens whatever lies behind it if the see-through
    // layer is drawn.
    OITManager::TryAddTransparentGameObject(test::Show(quad, veil, {0, 1.58f, 0.3f}, Vec3(0.2f))->node());
    // Each effect's image of the main view, and the screen shadow's two forms; the bounced light's grid is in the
    // world and may stay.
    static constexpr std::array kViewImages{"_KEYWORD_CUSTOM_SCREEN_SHADOW",
                                            "_KEYWORD_CUSTOM_SCREEN_SHADOW_SCALED",
                                            "_KEYWORD_CUSTOM_SCREEN_AO",
                                            "_KEYWORD_CUSTOM_SSS_RUNTIME_FETCH_RENDERING",
                                            "_KEYWORD_CUSTOM_GI_RUNTIME_OPTIMIZATIONAL_FETCH_RENDERING",
                                            "_KEYWORD_CUSTOM_MIRROR_REFLECTION",
                                            "_KEYWORD_CUSTOM_SCREEN_VOLUME_LIGHT"};
    // Reads the global keywords afresh at each call, so that the sets before, during and after the
    // capture can be compared.
    const auto used = [] {
        std::set<std::string> on;
        for (const char* keyword : kViewImages) {
            if (engine::Shader::globals().IsKeywordEnabled(keyword))
                on.insert(keyword);
        }
        return on;
    };
    Frame();
    const std::set<std::string> before = used();
    // The sample's scene has all of them but the pre-pass and one form of the shadow.
    EXPECT_EQ(before.size(), kViewImages.size() - 2);
    Capture();
    Frame();
    // During the capture none of the main view's images may be in use, and afterwards exactly the
    // earlier set has to be back.
    EXPECT_THAT(used(), testing::IsEmpty());
    ExpectAllGivenBack();
    EXPECT_EQ(used(), before);

    const engine::Image photo = ReadPng(whole);
    // Four bytes a pixel, row by row: in a photo 64 wide, (2, 60) is at byte (60 * 64 + 2) * 4 =
    // 15368. An index past the end throws.
    const auto red = [&photo](int x, int y) { return photo.rgba.at((y * photo.width + x) * 4); };
    // The middle lies under the veil and has to be dark. The point near the edge is clear of it
    // and shows that the whole photo is not simply dark.
    EXPECT_LT(red(32, 32), 90);
    EXPECT_GT(red(2, 60), 90);
}

TEST_F(CaptureTest, ACaptureThatFailsWritesNothingAndRenderingGoesOn) {
    Frame();
    // Without the adjuster the capture cannot go through. It is put back before the next step, so
    // that the next failure has a cause of its own.
    const auto adjuster = std::exchange(GameInit::instance()->cameraAdjuster, nullptr);
    Capture();
    ExpectAllGivenBack();
    GameInit::instance()->cameraAdjuster = adjuster;

    const_cast<BoneMap&>(avatar->mainBoneMap()).erase(engine::NameHash("REF"));
    Capture();
    ExpectAllGivenBack();
    EXPECT_THAT(host.BoxContents(), testing::ElementsAre("GeneralError"));
    host.sent.clear();

    Capture();
    Frame();
    ECAvatarManager::RemoveAvatar("avatar-1");
    ExpectAllGivenBack();
    // Each capture in this test was given the same path, so one look at the end covers them all.
    EXPECT_FALSE(std::filesystem::exists(portrait));
}

TEST_F(CaptureTest, AShutdownAtAnyFrameEndsItAndTheResumedModuleRenders) {
    // The shutdown comes before the capture has had a frame, after one frame and after two.
    for (int framesBefore = 0; framesBefore < 3; ++framesBefore) {
        SCOPED_TRACE(framesBefore);
        Frame();
        Capture();
        Frames(framesBefore);
        Ask("System", "Shutdown");
        runningEngine->SetPaused(false);
        ASSERT_TRUE(FramesUntil([this] { return host.notifications.back() == "on3DInitialized"; }));
        ASSERT_EQ(Ask("AvatarManager", "LoadAndBuildMainAvatar")["resultCode"], 0);
        // Loading builds a new main avatar, so the fixture's handle is set again before the checks
        // use it.
        avatar = ECAvatarManager::mainAvatar();
        ExpectAllGivenBack();
    }
}

TEST_F(CapturedFileTest, ThePortraitIsCutAroundTheFaceAndStaysInThePhoto) {
    // Each pixel holds its own coordinates.
    engine::Image image{200, 200, {}};
    // Red is the column and green the row. Both stay below 200 and so fit in a byte, and the first
    // pixel of a cut tells where it was taken from.
    for (int i = 0; i < 200 * 200; ++i)
        image.rgba.insert(image.rgba.end(), {std::uint8_t(i % 200), std::uint8_t(i / 200), 0, 0});
    const Owned<engine::Texture2D> photo = engine::Create<engine::Texture2D>(image);
    const auto save = [&](Vec2 nasion, const std::string& path) {
        return System_CaptureScreen_onNativeCaptureScreeenFinished(photo->nativeTexture(), nullptr, nasion.x, nasion.y,
                                                                   nasion.x - 0.025f, nasion.y, nasion.x + 0.025f,
                                                                   nasion.y, false, path.c_str(), nullptr);
    };

    // The eye corners are 0.05 apart, 10 pixels of 200. Around (100, 100) the cut is 60 by 80,
    // from column 70 and row 52. Around (190, 10) it would start at column 160 and row -38, so it
    // is moved to 140 and 0 and keeps its size. A point outside the photo or not a number gives
    // the whole photo.
    const struct {
        Vec2 nasion;
        std::array<int, 4> area;
    } cases[] = {{{0.5f, 0.5f}, {70, 52, 60, 80}},
                 {{0.95f, 0.05f}, {140, 0, 60, 80}},
                 {{0.5f, 2}, {0, 0, 200, 200}},
                 {{NAN, 0.5f}, {0, 0, 200, 200}}};
    for (const auto& [nasion, area] : cases) {
        ASSERT_TRUE(save(nasion, data.path() / "a.png"));
        const engine::Image cut = ReadPng(data.path() / "a.png");
        EXPECT_EQ((std::array<int, 4>{cut.rgba[0], cut.rgba[1], cut.width, cut.height}), area);
        // The source has alpha 0 throughout, but the saved picture has to be opaque.
        EXPECT_EQ(cut.rgba[3], 255);
    }
    // JPEG files start with the bytes FF D8, so the upper-case extension has to select that format
    // too.
    EXPECT_TRUE(save({0.5f, 0.5f}, data.path() / "a.JPG") &&
                test::ReadFile(data.path() / "a.JPG").starts_with("\xFF\xD8"));
    EXPECT_TRUE(save({0.5f, 0.5f}, ""));
    // "a.png" is a file by now, so no file can be made beneath it and the save has to report
    // failure.
    EXPECT_FALSE(save({0.5f, 0.5f}, data.path() / "a.png/b.png"));
}

TEST_F(CosmetStateTest, SwipesTurnTheAvatarOnlyOnceTheStateIsShown) {
    // One finger moves from x = 2 to x = 62 over seven frames. The result is the distance between
    // the avatar's forward directions before and after, which is exactly 0 if it did not turn.
    const auto swipe = [this] {
        const Vec3 before = avatar->node()->forward();
        for (int step = 0; step <= 6; ++step) {
            const TouchPhase phase = step == 0 ? TouchPhase::Began : step == 6 ? TouchPhase::Ended : TouchPhase::Moved;
            engine::Input::PushTouch(0, phase, {2 + 10 * step, 32});
            Frame();
        }
        return glm::distance(avatar->node()->forward(), before);
    };
    EXPECT_EQ(swipe(), 0);
    host.Queue("CosmetState", "Enter", 0);
    Frame();
    EXPECT_GT(swipe(), 0.2f);

    // Each press of the back key has to bring up a box of its own.
    for (int press = 0; press < 2; ++press) {
        engine::Input::PushBackKey();
        Frame();
    }
    EXPECT_THAT(host.BoxContents(), testing::ElementsAre("GeneralError", "GeneralError"));
    host.sent.clear();
}
