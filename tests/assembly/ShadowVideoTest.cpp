/*
 * Checks that a video of an avatar's shadow keeps in step with the avatar's animation. The fixture
 * gives the avatar named states and a short clip whose grey tells which frame is on screen. A test
 * plays a state, runs frames of a chosen length, and compares the controller's shadow time with
 * the player's frame and pixels. Other tests take away the animator, the avatar, the scene or a
 * readable file and look for a quiet stop or one warning. The last ones drive a player directly
 * and shut the module down during seeks.
 */
#include "avatar/animation/VNAnimator.h"
#include "avatar/animation/VNAnimatorStateMachine.h"
#include "engine/scene/Node.h"
#include "render/StudioFloor.h"
#include "states/video/ShadowVideoScene.h"
#include "states/video/VNVideoController.h"
#include "states/video/VNVideoPlayer.h"
#include "tests/assembly/HandMadeDecoration.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "tests/support/GreyClip.h"
#include "tests/support/ShutdownRounds.h"
#include "wardrobe/ECAvatarManager.h"

#include <fstream>

namespace {

using engine::VideoPlayer;

/// The main avatar with states of the shadow video's names, and a node "Scene" whose player shows a grey clip of two
/// frames a second, so that each half second of video time has a grey of its own.
class ShadowVideoTest : public ShownAvatarTest {
protected:
    // With the 25 frames written in SetUp the clip lasts 12.5 s, and the frame at time t is t * 2
    // rounded down.
    static constexpr int kRate = 2;

    void SetUp() override {
        ShownAvatarTest::SetUp();
        // A failed assertion in the base SetUp returns from that function alone. Without this
        // check the code below would go on to use an avatar that was never loaded.
        if (HasFatalFailure())
            return;
        clipPath = (data.path() / "grey.mp4").string();
        test::WriteGreyClip(clipPath, 25, kRate);
        avatar->SetAnimationManager(nullptr);
        for (const char* name : {"tiao_shen_ti", "biao_zhun_zhan_li", "qing_qu_zhan_li", "elsewhere"})
            AddState(name);
    }

    // The clip comes from a decoration made just for it, which animates "Hips" and carries the
    // state's name. The state goes into layer 0, the layer all tests here play on.
    void AddState(const std::string& name) {
        const Ref<VNAnimationClip> clip = test::MakeDecoration({"Hips"}, {name})->clipSet()->clips[0];
        m_clips.push_back(clip);
        avatar->animator()->GetLayer(0)->stateMachine->AddState(
            std::make_shared<VNAnimatorState>(VNAnimatorState{clip.shared(), name}));
    }

    /// The "Scene" node with its player, and the example that finds it.
    Handle<VNVideoPlayer> MakeScene(const std::function<void(VideoPlayer&)>& source) {
        const Handle<Node> scene = Node::Create("Scene");
        const auto player = Node::Create("Shadow", scene)->AddComponent<VideoPlayer>();
        source(*player);
        const Handle<VNVideoPlayer> shown = player->node()->AddComponent<VNVideoPlayer>();
        // The example comes last, when the "Scene" node and its players already exist to be found.
        // `source` has likewise run before the VNVideoPlayer is added, so that one meets a player
        // whose url is set.
        example = Node::Create("Example")->AddComponent<VNVideoControllerExample>();
        return shown;
    }

    /// Runs frames until the shown frame is the one at that video time.
    [[nodiscard]] bool ShowsTime(const Handle<VNVideoPlayer>& player, double seconds) {
        // The cast rounds down: 121/12 + 1 s is about 11.08 s, times 2 is 22.17, so frame 22. In
        // the same way 50/12 + 1 s gives frame 10. The texture is read once the player reports
        // that frame, so both the count and the picture must agree.
        const auto frame = static_cast<std::int64_t>(seconds * kRate);
        return FramesUntil([&] { return player->videoPlayer()->shownFrame() == frame; }) &&
               test::GreyClipFrame(test::ReadPixels(player->videoPlayer()->texture()).center().r) == frame;
    }

    std::string clipPath;
    Handle<VNVideoControllerExample> example;

private:
    std::vector<Ref<VNAnimationClip>> m_clips;
};

TEST_F(ShadowVideoTest, FollowsTheStateBeingFadedInto) {
    const auto player = MakeScene([&](VideoPlayer& p) { p.setUrl(clipPath); });
    avatar->animator()->Play("tiao_shen_ti", 0, 0, 0);
    // Four frames of 0.25 s make the 1 s that is added to the section's start below.
    Frames(4, 0.25f);
    ASSERT_TRUE(example->controller());
    EXPECT_EQ(example->controller()->videoPlayer(), player);
    // 1 s into the state whose section starts at 121/12 s.
    EXPECT_NEAR(*example->controller()->shadowTime(), 121.0 / 12 + 1, 1e-5);
    ASSERT_TRUE(ShowsTime(player, 121.0 / 12 + 1));
    EXPECT_TRUE(player->videoPlayer()->isPlaying());
    EXPECT_FALSE(player->isSelfCreated());

    // Halfway through a fade of 2 s, 1 s into the state faded into.
    avatar->animator()->Play("qing_qu_zhan_li", 0, 0, 2);
    Frames(4, 0.25f);
    // A next state exists only while a fade is running. This makes sure that the time below is
    // taken during the fade and not after its end, when the new state would be the current one.
    ASSERT_NE(avatar->animator()->GetNextAnimatorStateInfo(0).shortNameHash, 0);
    EXPECT_NEAR(*example->controller()->shadowTime(), 50.0 / 12 + 1, 1e-5);
    ASSERT_TRUE(ShowsTime(player, 50.0 / 12 + 1));

    // Past its section's length of 50/12 s the state holds the frame after its section.
    avatar->animator()->Play("biao_zhun_zhan_li", 0, 0, 0);
    // Twenty frames of 0.25 s are 5 s, beyond the section's 50/12 s or about 4.17 s. This section
    // starts at 0, so the held time is also where the section of "qing_qu_zhan_li" begins.
    Frames(20, 0.25f);
    EXPECT_NEAR(*example->controller()->shadowTime(), 50.0 / 12, 1e-5);

    // The video has no section for this state, so there is no shadow time at all, which differs
    // from a time of 0, and the player stops.
    avatar->animator()->Play("elsewhere", 0, 0, 0);
    Frames(2);
    EXPECT_FALSE(example->controller()->shadowTime());
    EXPECT_FALSE(player->videoPlayer()->isPlaying());
}

TEST_F(ShadowVideoTest, AGoneAnimatorOrAvatarStopsTheVideo) {
    const auto player = MakeScene([&](VideoPlayer& p) { p.setUrl(clipPath); });
    avatar->animator()->Play("tiao_shen_ti", 0, 0, 0);
    Frames(3, 0.25f);
    // The video has to be running with a frame on show first, or the check that it stopped would
    // prove nothing.
    ASSERT_TRUE(FramesUntil([&] { return player->videoPlayer()->shownFrame() >= 0; }));
    ASSERT_TRUE(player->videoPlayer()->isPlaying());

    avatar->ClearAnimation();
    Frames(30);
    EXPECT_FALSE(example->controller()->shadowTime());
    EXPECT_FALSE(player->videoPlayer()->isPlaying());

    // The example outlives the avatar here and must get through its frames without one.
    engine::DestroyImmediate(avatar->node());
    Frames(3);
    EXPECT_FALSE(example->controller()->shadowTime());

    // The example's end gives its player back, stopped and without delegates.
    engine::DestroyImmediate(example->node());
    // The VNVideoPlayer component itself is still alive, as its "Scene" node was not destroyed; it
    // has merely let go of the VideoPlayer.
    EXPECT_FALSE(player->videoPlayer());
    EXPECT_FALSE(player->OnVNVPFrameReady || player->OnVNVPErrorReceived);
}

// One file exists but holds no video, the other does not exist. The warnings are counted anew in
// each round, and the 30 frames leave time for a repeated warning to show up.
TEST_F(ShadowVideoTest, AVideoThatCannotBeReadIsOneWarningAndNoShadow) {
    const std::string garbage = (data.path() / "garbage.mp4").string();
    std::ofstream(garbage) << "no video at all";
    for (const std::string& path : {garbage, (data.path() / "missing.mp4").string()}) {
        const std::size_t warnings = CountLogged("VNVideoController message: ");
        const auto player = MakeScene([&](VideoPlayer& p) { p.setUrl(path); });
        avatar->animator()->Play("tiao_shen_ti", 0, 0, 0);
        Frames(30);
        EXPECT_EQ(CountLogged("VNVideoController message: "), warnings + 1) << path;
        EXPECT_FALSE(player->videoPlayer()->texture());
        engine::DestroyImmediate(example->node());
        // The parent is the "Scene" node. It goes before the next round makes another, so that a
        // search by that name cannot end at the old player.
        engine::DestroyImmediate(player->node()->parent());
    }
}

// The shadow time comes from the animator's state alone, so it is there even when no player can
// show it.
TEST_F(ShadowVideoTest, WithoutASceneTheControllerHasNoPlayer) {
    example = Node::Create("Example")->AddComponent<VNVideoControllerExample>();
    avatar->animator()->Play("tiao_shen_ti", 0, 0, 0);
    Frames(3);
    ASSERT_TRUE(example->controller());
    EXPECT_FALSE(example->controller()->videoPlayer());
    EXPECT_TRUE(example->controller()->shadowTime());
}

TEST_F(ShadowVideoTest, TheSceneShadesTheFloorWithThePackagesVideoOrNotAtAll) {
    const Handle<StudioFloor> floor = Node::FindComponentInScene<StudioFloor>();
    ASSERT_TRUE(floor);
    const std::size_t warnings = CountLogged("VNVideoController message: ");
    // A video that cannot be loaded still leaves the floor with a shade, the white texture, and
    // not with the texture of some earlier video.
    const Handle<Node> missing = ShadowVideoScene::Show("Video/none");
    avatar->animator()->Play("tiao_shen_ti", 0, 0, 0);
    Frames(30);
    EXPECT_EQ(CountLogged("VNVideoController message: "), warnings + 1);
    EXPECT_TRUE(floor->shadeGiven);
    EXPECT_EQ(floor->floorMaterial()->GetTexture("_MainTex"),
              Handle<engine::Texture>(engine::Texture2D::whiteTexture()));
    engine::DestroyImmediate(missing);

    const Handle<Node> scene = ShadowVideoScene::Show("Video/shadow");
    const Handle<VideoPlayer> player = scene->GetComponent<VideoPlayer>();
    // At 12 frames a second frame 121 is the start of the section for "tiao_shen_ti", the state
    // playing since before. Reaching it shows that the scene's video follows the avatar.
    ASSERT_TRUE(FramesUntil([&] { return player->shownFrame() >= 121; }));
    EXPECT_EQ(player->frameCount(), 399u);
    EXPECT_EQ(player->frameRate(), 12.0f);
    EXPECT_EQ(floor->floorMaterial()->GetTexture("_MainTex"), Handle<engine::Texture>(player->texture()));
    EXPECT_EQ(CountLogged("VNVideoController message: "), warnings + 1);
}

TEST_F(ShadowVideoTest, APlayerOfItsOwnSeeksAsAskedAndGoesWithItsDetachment) {
    const Handle<VNVideoPlayer> shown = Node::Create("Own")->AddComponent<VNVideoPlayer>();
    // Nothing is attached yet, so the seek is refused.
    EXPECT_FALSE(shown->seekVideo(1.0));
    shown->initVNPlayer(clipPath, {});
    const Handle<VideoPlayer> player = shown->videoPlayer();
    ASSERT_TRUE(player && shown->isSelfCreated());
    EXPECT_EQ(player->controlledAudioTrackCount(), 0);
    shown->initVNPlayer(clipPath, {}); // attached already
    EXPECT_EQ(shown->videoPlayer(), player);
    shown->prepareVideo();
    ASSERT_TRUE(FramesUntil([&] { return player->isPrepared(); }));

    // 25 frames at 2 a second: the frame count itself is allowed, the ratio is not clamped.
    const struct {
        std::function<bool()> seek;
        double time;
    } seeks[] = {
        {[&] { return shown->seekVideo(std::int64_t{100}); }, 12.5},
        {[&] { return shown->seekVideo(std::int64_t{-5}); }, 0},
        {[&] { return shown->seekVideo(std::int64_t{7}); }, 3.5},
        {[&] { return shown->seekVideo01(0.5f); }, 6.25},
        {[&] { return shown->seekVideo01(2.0f); }, 12.5},
        {[&] { return shown->seekVideo(4.0); }, 4},
    };
    // Neighbouring rows expect different times, so a seek that did nothing would fail. Frame 100
    // is limited to 25, which is 12.5 s, and -5 to 0. Half of the clip is 6.25 s, between frames
    // 12 and 13, so a ratio is not rounded to a frame.
    for (const auto& [seek, time] : seeks) {
        EXPECT_TRUE(seek());
        EXPECT_DOUBLE_EQ(player->time(), time);
    }

    // Playing the clip that is set does nothing, not even a restart.
    const auto clip = engine::Create<engine::VideoClip>("Video/shadow");
    shown->playVideo(clip);
    ASSERT_EQ(player->clip(), clip);
    // The pause makes a restart visible: had the second call played the clip again, the player
    // would be playing.
    player->Pause();
    shown->playVideo(clip);
    EXPECT_FALSE(player->isPlaying());

    shown->uninitVNPlayer();
    // The player made by initVNPlayer is destroyed with the detachment, which turns the handle
    // kept here false.
    EXPECT_FALSE(player || shown->videoPlayer() || shown->isSelfCreated());
    engine::DestroyImmediate(clip);
}

TEST_F(ShadowVideoTest, ShutdownsAndResumesEachDuringASeek) {
    for (int round = 0; round < test::kShutdownRounds; ++round) {
        SCOPED_TRACE(round);
        const Handle<VideoPlayer> player = ShadowVideoScene::Show("Video/shadow")->GetComponent<VideoPlayer>();
        ASSERT_TRUE(FramesUntil([&] { return player && player->shownFrame() >= 0; }));
        player->setTime(round * 3.0);
        // Rounds 0, 1 and 2 run that many frames after the seek, and then the pattern repeats, so
        // the shutdown meets the seek at different stages.
        Frames(round % 3);
        Ask("System", "Shutdown");
        runningEngine->SetPaused(false);
        ASSERT_TRUE(FramesUntil([this] { return host.notifications.back() == "on3DInitialized"; }));
        ASSERT_EQ(Ask("AvatarManager", "LoadAndBuildMainAvatar")["resultCode"], 0);
        avatar = ECAvatarManager::mainAvatar();
    }
    // A seek cut off by a shutdown must not be reported as a video error.
    EXPECT_FALSE(Logged("VNVideoController message: "));
}

} // namespace
