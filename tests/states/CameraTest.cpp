/*
 * Drives the camera controller and the camera transitions frame by frame on a test avatar, and
 * checks two helpers that project points and scale distances. The controller is no component, so
 * Run updates it by hand after every frame; swipes come in as touches or as direct swipe events.
 * Angles, the camera pose and callbacks are read once the motion has settled or at a chosen frame.
 * The adjuster shares the camera and the controller with the fixture and locks the controller
 * while a transition runs.
 */
#include "avatar/BoneHashNameHelper.h"
#include "avatar/animation/VNAnimator.h"
#include "engine/graphics/Screen.h"
#include "shaping/HeelGrades.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "states/camera/CosmeticCameraController.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/Near.h"
#include "tests/support/StandardRig.h"

namespace {

using engine::TouchPhase;
using test::Near;

/// An avatar at the origin, and a camera two metres in front of it.
class CameraTest : public test::GraphicsTest {
protected:
    CameraTest() {
        engine::Screen::Resize(180, 320);
        BoneHashNameHelper::Init();
        rig->node()->AddComponent<VNAnimator>()->avatar = rig;
        camera->setLocalPosition({0, 1, 2});
        camera->LookAt({0, 1, 0});
        controller->Reset(rig);
    }

    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            controller->Update();
        }
    }

    /// Moves a finger by `step` in each of so many frames, lifts it, and lets the motion die down.
    void Swipe(Vec2 step, int frames, int framesAfter = 90) {
        for (int i = 0; i <= frames; ++i) {
            engine::Input::PushTouch(0,
                                     i == 0       ? TouchPhase::Began
                                     : i < frames ? TouchPhase::Moved
                                                  : TouchPhase::Ended,
                                     step * float(i));
            Run(1);
        }
        Run(framesAfter);
    }

    // Folds the angle to the range around zero, so that 327 degrees read as -33.
    float yaw() const { return engine::DeltaAngle(0, rig->node()->localEulerAngles().y); }

    Handle<CameraAnimationAdjuster> AddAdjuster() {
        package.Write("resources/clips.json", R"({"clipAdjustInfos": [{"clipName": "close",
            "endPosition": {"x": 4, "y": 1, "z": 2}, "endLookAtPosition": {"x": 0, "y": 1, "z": 2}, "endFOV": 20}]})");
        const Handle<CameraAnimationAdjuster> adjuster = camera->AddComponent<CameraAnimationAdjuster>();
        adjuster->LoadClips("clips");
        adjuster->cameraController = controller;
        adjuster->mainAvatar = [avatar = rig] { return avatar; };
        Run(1);
        return adjuster;
    }

    Handle<test::StandardRig> rig = test::StandardRig::Create();
    Handle<Node> camera = GetMainCamera()->node();
    std::shared_ptr<CosmeticCameraController> controller = std::make_shared<CosmeticCameraController>();
};

TEST_F(CameraTest, SwipeTurnsTheAvatarInTwoStages) {
    Swipe({4, 0}, 4);
    EXPECT_EQ(yaw(), 0) << "a tap is no swipe";
    // 300 px go past the limit of the first stage, 33 degrees. To get beyond it takes a second
    // swipe the same way, as the last two swipes show.
    Swipe({15, 2}, 20);
    EXPECT_NEAR(yaw(), -33, 1e-3f);
    Swipe({-15, 0}, 30);
    EXPECT_NEAR(yaw(), 33, 1e-3f) << "turning back starts in the first stage";
    Swipe({-15, 0}, 30);
    EXPECT_NEAR(yaw(), 80, 1e-3f);
    // The neck lies 3.6 mm in front of the avatar's axis; in profile the camera aims 6 cm further.
    EXPECT_TRUE(Near(camera->forward(), engine::Normalize(rig->node()->forward() * 0.0636f - Vec3(0, 0, 2)), 1e-4f));
}

TEST_F(CameraTest, SwipesThatAreNeitherOneFingerSidewaysNorFarEnoughUpStartNothing) {
    const struct {
        int touchCount;
        Vec2 start;
    } cases[] = {{2, {30, 0}}, {1, {25, 25}}, {1, {0, 19}}};
    for (const auto& [touchCount, start] : cases) {
        controller->On_SwipeStart({.fingerIndex = 1, .touchCount = touchCount, .deltaPosition = start});
        // The finger goes on to nine times its start, 171 px for the last case, so a refusal at
        // the start has to hold for the whole swipe.
        for (int step = 1; step < 10; ++step) {
            controller->On_Swipe({.fingerIndex = 1, .touchCount = touchCount, .position = start * float(step)});
            Run(1);
        }
        controller->On_SwipeEnd({});
        Run(30);
        EXPECT_EQ(yaw(), 0) << start.x;
        EXPECT_EQ(controller->headPitch(), 0) << start.x;
    }
    // A second start from the finger that already swipes is not a new swipe.
    controller->On_SwipeStart({.fingerIndex = 2, .touchCount = 2, .deltaPosition = {30, 0}});
    controller->On_SwipeStart({.fingerIndex = 2, .touchCount = 1, .deltaPosition = {30, 0}});
    controller->On_Swipe({.fingerIndex = 2, .touchCount = 1, .position = {60, 0}});
    Run(30);
    EXPECT_EQ(yaw(), 0);
}

TEST_F(CameraTest, AnAvatarThatIsBuiltAfterTheResetIsTurnedWithoutTheCameraDroppingToItsFeet) {
    controller->Stop();
    controller = std::make_shared<CosmeticCameraController>();
    BoneMap& bones = const_cast<BoneMap&>(rig->mainBoneMap());
    const BoneMap built = std::exchange(bones, {});
    controller->Reset(rig);
    bones = built;

    Swipe({15, 0}, 20);
    EXPECT_NEAR(yaw(), -33, 1e-3f);
    // The camera stands at a height of 1 m; aimed at a height of 0 it would look down.
    EXPECT_TRUE(Near(camera->forward(), {0, 0, -1}));
}

TEST_F(CameraTest, HeadTiltsWithinItsLimitsAndComesLevelAfterThreeSeconds) {
    Swipe({0, -15}, 20);
    EXPECT_EQ(controller->headPitch(), -15);
    Swipe({0, 15}, 30);
    EXPECT_EQ(controller->headPitch(), 30);
    // Swipe has already run 90 frames after the lift, so the head is still tilted after 210 frames
    // and level after 270.
    Run(120);
    EXPECT_EQ(controller->headPitch(), 30);
    Run(60);
    EXPECT_EQ(controller->headPitch(), 0);
}

TEST_F(CameraTest, LocksCountAndNeedNotResetThePose) {
    Swipe({15, 0}, 20);
    // Turned off before the first lock, so that the 33 degrees survive it; turned on again before
    // the last lock goes, after which the yaw is 0 without another frame.
    controller->setDepressResetState(false);
    controller->IncLockCount();
    controller->IncLockCount();
    controller->DecLockCount();
    Swipe({-15, 0}, 20);
    EXPECT_NEAR(yaw(), -33, 1e-3f);
    controller->setDepressResetState(true);
    controller->DecLockCount();
    EXPECT_EQ(yaw(), 0);
}

TEST_F(CameraTest, SwipeCutOffByALockDoesNotSwallowTheNextOne) {
    // This swipe gets no end event. If it still counted as running after the lock, the start of
    // the next one would be ignored.
    controller->On_SwipeStart({.touchCount = 1, .deltaPosition = {30, 0}});
    controller->IncLockCount();
    controller->DecLockCount();
    Swipe({15, 0}, 20);
    EXPECT_NEAR(yaw(), -33, 1e-3f);
}

TEST_F(CameraTest, InterruptedRestoreFinishesAtOnceAndCallsBackOnce) {
    std::string finished;
    Swipe({15, 0}, 20);
    controller->RestoreDefaultAvatarPosition([&] { finished += 'a'; });
    Run(6);
    // The turn eases out as a sine: 6 frames are a quarter of its time, so sin(pi / 2 * 1 / 4) =
    // 0.38 of the way is done and about -20 degrees are left.
    EXPECT_NEAR(yaw(), -33 * (1 - std::sin(engine::kPi / 8)), 0.5f);
    // Calling again completes the first restore on the spot, and the swipe below completes this
    // one. Its callback takes a lock while that swipe is under way, so the swipe must not turn the
    // avatar.
    controller->RestoreDefaultAvatarPosition([&] {
        finished += 'b';
        controller->IncLockCount();
    });
    EXPECT_EQ(finished, "a");
    Swipe({25, 0}, 2, 0);
    EXPECT_EQ(finished, "ab");
    Run(60);
    EXPECT_EQ(finished, "ab");
    EXPECT_EQ(yaw(), 0);
}

TEST_F(CameraTest, TransitionLocksTheControllerAndRefusesASecond) {
    const Handle<CameraAnimationAdjuster> adjuster = AddAdjuster();
    std::string finished;
    // An unknown clip still calls back, so a caller that waits for it is not left hanging.
    EXPECT_FALSE(adjuster->PlayCameraSimpleTransition("far", {0, 1, 0}, false, false, [&] { finished += "none "; }));
    EXPECT_TRUE(adjuster->PlayCameraSimpleTransition("close", {0, 1, 0}, false, false, [&] { finished += "first "; }));
    EXPECT_FALSE(
        adjuster->PlayCameraSimpleTransition("close", {0, 1, 0}, false, false, [&] { finished += "refused "; }));
    EXPECT_EQ(finished, "none refused ") << "a refused move has called back before it answers";

    // Four metres take 0.65 s.
    Run(36);
    // 0.65 s are 39 frames at 60 a second: still locked after 36, free after 40.
    EXPECT_TRUE(controller->isLocked());
    Run(4);
    EXPECT_FALSE(controller->isLocked());
    EXPECT_EQ(finished, "none refused first ");
    EXPECT_TRUE(Near(camera->position(), {4, 1, 2}, 1e-3f)) << "an avatar without a body form leaves the pose as it is";
    EXPECT_TRUE(Near(camera->forward(), -engine::kRight, 1e-3f));
    EXPECT_NEAR(GetMainCamera()->fieldOfView(), 20, 0.01f);
}

TEST_F(CameraTest, PoseIsFittedToTheAvatarAndToTheScreen) {
    package.Write("resources/Config/bodily_form_config.json", R"({"StandardData": {}, "ParamFile": ["tall"]})");
    package.Write("resources/tall.json", R"({"root_ratio": 1.1, "Data": []})");
    package.Write("resources/heels.json", R"({"H100": 0.1})");
    HeelHeightQuery::instance().LoadConfig("heels");
    rig->bodyForm = std::make_shared<AvatarBodilyFormParam>();
    rig->traits.heelGrade = 0;
    const Handle<CameraAnimationAdjuster> adjuster = AddAdjuster();

    adjuster->SetCameraTransitionTargetPosition("close");
    // At the origin the whole position is scaled, to (4.12, 1.03, 2.06).
    EXPECT_TRUE(Near(camera->position(), Vec3(4, 1, 2) * 1.03f));
    rig->node()->setLocalPosition({3, 0, 0});
    adjuster->SetCameraTransitionTargetPosition("close");
    // Away from the origin x and z are the clip's own and only the height is fitted, to 1.07.
    EXPECT_TRUE(Near(camera->position(), {4, 1 + 0.17f - 0.1f, 2}));

    engine::Screen::Resize(100, 200);
    Run(1);
    // The resize brings back the pose of the start, with its 2 m stretched: 100 x 200 gives a
    // factor of 2 / (16 / 9) = 1.125, and 2 * 1.125 = 2.25.
    EXPECT_TRUE(Near(camera->position(), {0, 1, 2.25f}));
}

} // namespace

namespace {

TEST(ProjectToScreenTest, PointsInFrontLandInPixelsFromTheBottomLeftWithTheirDepth) {
    // A camera at (1, 0, 0) looking down the world's +z; 90 degrees high over a view of 200 x 100 from (10, 20).
    const Mat4 worldToCamera = glm::inverse(engine::TRS({1, 0, 0}, Quat(1, 0, 0, 0), {1, 1, -1}));
    const Mat4 projection = glm::perspectiveRH_NO(glm::radians(90.0f), 2.0f, 0.1f, 100.0f);
    const engine::Rect pixels{10, 20, 200, 100};
    // Two metres ahead, a half-height of 2 m spans 50 px and a half-width of 4 m spans 100 px.
    EXPECT_TRUE(Near(ProjectToScreen(worldToCamera, projection, pixels, {1, 0, 2}), Vec3(110, 70, 2), 1e-4f));
    EXPECT_TRUE(Near(ProjectToScreen(worldToCamera, projection, pixels, {3, 1, 2}), Vec3(160, 95, 2), 1e-4f));
}

} // namespace

TEST(CameraDistanceFactor, IsOneOnAnUprightNineBySixteenScreenAndGrowsOnLongerAndLandscapeScreens) {
    const struct {
        float width, height, factor;
    } screens[] = {
        {1080, 1920, 1},
        {1080, 2340, 1.21875f},
        {1920, 1080, (1920.0f / 1080) / (9.0f / 16)},
        {1000, 1000, 16.0f / 9},
    };
    // An upright screen gives height / width over 16 / 9. The square gives 1 / (9 / 16) = 1.78, so
    // it counts as landscape; the upright rule would give 0.5625.
    for (const auto& screen : screens)
        EXPECT_FLOAT_EQ(CameraDistanceFactor({screen.width, screen.height}), screen.factor)
            << screen.width << "x" << screen.height;
}
