#include "avatar/TestFaceMotion.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/scene/Node.h"
#include "states/MedicalBeautyState.h"
#include "tessil/api/face_motion.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "tests/support/ShutdownRounds.h"
#include "wardrobe/ECAvatarManager.h"

#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

/// The main avatar with a face motion on its node, and a camera that shows the pictures the test puts there.
class FaceMotionTest : public ShownAvatarTest {
protected:
    void SetUp() override {
        ShownAvatarTest::SetUp();
        AModules_FaceMotion_SetCameraFolder(camera.path().c_str());
    }
    void TearDown() override {
        AModules_FaceMotion_SetCameraFolder(nullptr);
        ShownAvatarTest::TearDown();
    }

    /// Shows the frames of the sample's camera clip whose names start so.
    void Show(const std::string& prefix) const {
        for (const fs::directory_entry& entry : fs::directory_iterator(camera.path()))
            fs::remove(entry.path());
        for (const fs::directory_entry& entry : fs::directory_iterator(SampleFolder() / "camera"))
            if (entry.path().filename().string().starts_with(prefix))
                fs::copy_file(entry.path(), camera.path() / entry.path().filename());
    }

    /// The sample's front photograph squeezed to 0.6 of its width: the face is found, but its landmarks fit no head.
    void ShowSqueezedFace() const {
        for (const fs::directory_entry& entry : fs::directory_iterator(camera.path()))
            fs::remove(entry.path());
        std::ifstream file(SampleFolder() / "photos/front.png", std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        const engine::Image photo = engine::DecodePng(bytes);
        engine::Image squeezed = photo;
        for (int y = 0; y < photo.height; ++y) {
            for (int x = 0; x < photo.width; ++x) {
                const int from =
                    std::clamp(static_cast<int>(photo.width / 2 + (x - photo.width / 2) / 0.6f), 0, photo.width - 1);
                std::copy_n(&photo.rgba[(std::size_t(y) * photo.width + from) * 4], 4,
                            &squeezed.rgba[(std::size_t(y) * photo.width + x) * 4]);
            }
        }
        const std::vector<std::uint8_t> png = engine::EncodePng(squeezed);
        std::ofstream(camera.path() / "squeezed.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    Handle<TestFaceMotion> Start() {
        const Handle<TestFaceMotion> motion = avatar->node()->AddComponent<TestFaceMotion>();
        avatar->StartFaceExpression();
        return motion;
    }

    std::vector<Vec3> HeadVertices() const { return Piece("Head")->sharedMesh()->vertices(); }

    /// Runs frames for about that long, as the capture's thread keeps real time.
    void RunFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    test::TempFolder camera;
};

TEST_F(FaceMotionTest, TheHeadOpensItsJawAndTurnsWithTheFaceAndTheMarksFollowIt) {
    Show("06-jaw-open");
    const std::vector<Vec3> rest = HeadVertices();
    const Handle<TestFaceMotion> motion = Start();
    ASSERT_TRUE(motion->faceMotionHandle());
    EXPECT_EQ(motion->targetRenderer(), Piece("Head"));
    ASSERT_TRUE(FramesUntil([&] { return HeadVertices() != rest; }));

    // The marks lie on the screen, and the jaw's first point on its right half, as in a mirror.
    const auto& points = motion->faceAlignments();
    const float width = static_cast<float>(engine::Screen::width());
    EXPECT_GT(points[0], width / 2);
    EXPECT_LT(points[32], width / 2);

    Show("01-turned-left");
    ASSERT_TRUE(FramesUntil([&] { return std::abs(motion->faceRotation()[2]) > 10; }));
    const Vec3 turn = avatar->node()->localEulerAngles();
    EXPECT_NEAR(engine::DeltaAngle(0, turn.y), -motion->faceRotation()[2], 0.01f);
}

TEST_F(FaceMotionTest, TheOverlayDrawsARedMarkInEachPointsBoxAndNowhereElse) {
    engine::Screen::Resize(240, 240);
    Show("00-front");
    const Handle<TestFaceMotion> motion = Start();
    const auto& points = motion->faceAlignments();
    ASSERT_TRUE(FramesUntil([&] { return points[0] != 0; }));
    Frame();
    const test::Picture shown = test::ReadScreen();
    // The marks are pure red; the lit face and the lips never are.
    const auto isRed = [](const engine::Color& c) { return c.r > 0.8f && c.g < 0.15f && c.b < 0.15f; };
    const auto red = [&](int x, int y) { return isRed(shown.at(x, shown.height - 1 - y)); };
    // Each point is the top left corner of its mark's 30-pixel box, counted from the top of the screen.
    constexpr int kBox = 30;
    std::vector<bool> inBox(static_cast<std::size_t>(shown.width) * shown.height);
    int marked = 0;
    for (std::size_t i = 0; i < points.size(); i += 2) {
        const int left = static_cast<int>(std::floor(points[i]));
        const int top = static_cast<int>(std::floor(points[i + 1]));
        bool found = false;
        for (int y = std::max(top, 0); y < std::min(top + kBox + 1, shown.height); ++y) {
            for (int x = std::max(left, 0); x < std::min(left + kBox + 1, shown.width); ++x) {
                found = found || red(x, y);
                inBox[static_cast<std::size_t>(y) * shown.width + x] = true;
            }
        }
        marked += found;
    }
    EXPECT_EQ(marked, static_cast<int>(TestFaceMotion::kPointCount));
    int stray = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            stray += !inBox[static_cast<std::size_t>(y) * shown.width + x] && red(x, y);
    EXPECT_EQ(stray, 0);

    // Without the component nothing red is drawn.
    engine::DestroyImmediate(motion);
    Frame();
    const test::Picture after = test::ReadScreen();
    EXPECT_EQ(std::ranges::count_if(after.pixels, isRed), 0);
}

TEST_F(FaceMotionTest, WithoutARotationTheHeadGoesBackTowardsRestByTheFactorOfAStep) {
    Show("01-turned-left");
    const Handle<TestFaceMotion> motion = Start();
    ASSERT_TRUE(FramesUntil([&] { return std::abs(motion->faceRotation()[2]) > 10; }));
    ShowSqueezedFace();
    // Fresh weights without a rotation: the step keeps a twentieth of each angle.
    std::array<float, 3> before = motion->faceRotation();
    const auto decayed = [&] {
        const std::array<float, 3> now = motion->faceRotation();
        if (now == before)
            return false;
        const bool scaled = now[0] == before[0] * 0.05f && now[1] == before[1] * 0.05f && now[2] == before[2] * 0.05f;
        before = now;
        return scaled;
    };
    ASSERT_TRUE(FramesUntil(decayed));
    EXPECT_NEAR(engine::DeltaAngle(0, avatar->node()->localEulerAngles().y), -before[2], 0.01f);
}

TEST_F(FaceMotionTest, AFrameWithoutAFaceChangesNothing) {
    fs::copy_file(SampleFolder() / "photos/no-face.png", camera.path() / "no-face.png");
    const std::vector<Vec3> rest = HeadVertices();
    const Handle<TestFaceMotion> motion = Start();
    ASSERT_TRUE(motion->faceMotionHandle());
    RunFor(std::chrono::milliseconds(800));
    EXPECT_EQ(HeadVertices(), rest);
    EXPECT_EQ(avatar->node()->localRotation(), engine::kNoRotation);
    EXPECT_EQ(motion->faceAlignments(), (std::array<float, 2 * TestFaceMotion::kPointCount>{}));
}

TEST_F(FaceMotionTest, PausingStopsTheCaptureAndShutdownStopsEveryComponentUntilItIsStartedAgain) {
    Show("06-jaw-open");
    const Handle<TestFaceMotion> motion = Start();
    ASSERT_TRUE(FramesUntil([&] { return motion->faceAlignments()[0] != 0; }));

    // Paused, the capture delivers nothing: the points stay where they are, even with another face shown.
    runningEngine->SetPaused(true);
    Frame();
    Show("03-tilted-left");
    const auto paused = motion->faceAlignments();
    RunFor(std::chrono::milliseconds(600));
    EXPECT_EQ(motion->faceAlignments(), paused);
    runningEngine->SetPaused(false);
    ASSERT_TRUE(FramesUntil([&] { return motion->faceAlignments() != paused; }));

    TestFaceMotion::Shutdown();
    EXPECT_FALSE(motion->faceMotionHandle());
    EXPECT_FALSE(motion->targetRenderer());
    avatar->StartFaceExpression();
    EXPECT_TRUE(motion->faceMotionHandle());
    EXPECT_TRUE(motion->targetRenderer());
}

TEST_F(FaceMotionTest, ARebuildLeavesTheComponentWithoutAHeadUntilItIsBoundAgain) {
    Show("06-jaw-open");
    const Handle<TestFaceMotion> motion = Start();
    ASSERT_TRUE(Rebuild());
    // The head's renderer went with the build.
    EXPECT_FALSE(motion->targetRenderer());
    const std::vector<Vec3> rebuilt = HeadVertices();
    RunFor(std::chrono::milliseconds(400));
    EXPECT_EQ(HeadVertices(), rebuilt);
    avatar->StartFaceExpression();
    EXPECT_TRUE(FramesUntil([&] { return HeadVertices() != rebuilt; }));

    // Destroyed while it captures, it closes its capture before its table goes.
    engine::DestroyImmediate(motion);
    RunFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(avatar->faceMotion());
}

TEST_F(FaceMotionTest, ShutdownsWhileItTracksLeaveNoCaptureAndEachResumeBindsAgain) {
    Show("0");
    for (int round = 0; round < test::kShutdownRounds; ++round) {
        SCOPED_TRACE(round);
        const Handle<TestFaceMotion> motion = Start();
        ASSERT_TRUE(motion->faceMotionHandle());
        // One that outlives the avatar, as a host's own would, is stopped by the teardown too.
        const Handle<TestFaceMotion> loose = Node::Create("Loose")->AddComponent<TestFaceMotion>();
        loose->setTargetRenderer(Piece("Head"));
        loose->Enable(nullptr);
        ASSERT_TRUE(loose->faceMotionHandle());
        // Some rounds shut down before the first face, some while it is being followed.
        Frames(round % 3);
        Ask("System", "Shutdown");
        EXPECT_FALSE(motion);
        ASSERT_TRUE(loose);
        EXPECT_FALSE(loose->faceMotionHandle());
        EXPECT_FALSE(loose->targetRenderer());
        engine::DestroyImmediate(loose->node());
        runningEngine->SetPaused(false);
        ASSERT_TRUE(FramesUntil([this] { return host.notifications.back() == "on3DInitialized"; }));
        ASSERT_EQ(Ask("AvatarManager", "LoadAndBuildMainAvatar")["resultCode"], 0);
        avatar = ECAvatarManager::mainAvatar();
    }
    const Handle<TestFaceMotion> motion = Start();
    EXPECT_TRUE(motion->faceMotionHandle() && motion->targetRenderer());
}

TEST_F(FaceMotionTest, TheFaceShapeStateStopsFaceMotionAsItIsShown) {
    Show("06-jaw-open");
    const Handle<TestFaceMotion> motion = Start();
    ASSERT_TRUE(motion->faceMotionHandle());
    OpenInFront<SdkApp::MedicalBeautyState>();
    EXPECT_FALSE(motion->faceMotionHandle());
    EXPECT_FALSE(motion->targetRenderer());
    const std::vector<Vec3> edited = HeadVertices();
    RunFor(std::chrono::milliseconds(400));
    EXPECT_EQ(HeadVertices(), edited);
}

TEST_F(FaceMotionTest, StartingTheFaceExpressionWithoutAComponentLogsOnceAndDoesNothing) {
    avatar->StartFaceExpression();
    avatar->StartFaceExpression();
    EXPECT_FALSE(avatar->faceMotion());
    EXPECT_EQ(CountLogged("has no face motion"), 1u);
}

TEST_F(FaceMotionTest, AssigningAComponentEnablesItAndDisablesTheOldOne) {
    Show("0");
    // Without a head bound, their fresh weights are left for the test to take.
    const Handle<TestFaceMotion> first = Node::Create()->AddComponent<TestFaceMotion>();
    const Handle<TestFaceMotion> second = Node::Create()->AddComponent<TestFaceMotion>();
    const auto fresh = [](const Handle<TestFaceMotion>& motion) {
        return AModules_FaceMotion_GetWeights(motion->faceMotionHandle()) != nullptr;
    };
    avatar->setFaceMotion(first);
    ASSERT_TRUE(first->faceMotionHandle());
    EXPECT_TRUE(FramesUntil([&] { return fresh(first); }));

    avatar->setFaceMotion(second);
    ASSERT_TRUE(second->faceMotionHandle());
    EXPECT_TRUE(FramesUntil([&] { return fresh(second); }));
    RunFor(std::chrono::milliseconds(400));
    EXPECT_FALSE(fresh(first));
    EXPECT_TRUE(fresh(second));

    // Clearing the avatar lets go of it.
    avatar->Clear();
    EXPECT_FALSE(avatar->faceMotion());
}

} // namespace
