#include "engine/base/ThreadPool.h"
#include "engine/video/VideoPlayer.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/GreyClip.h"

#include <thread>

namespace test {
namespace {

using namespace engine;

/// A player on a node of its own, with its events counted.
class VideoTest : public GraphicsTest {
protected:
    static constexpr int kFrames = 24;
    static constexpr int kRate = 12;

    VideoTest() { WriteGreyClip((package.path() / "resources/Video/grey.mp4").string(), kFrames, kRate); }

    Handle<VideoPlayer> MakePlayer() {
        const auto node = Node::Create("Video");
        const auto made = node->AddComponent<VideoPlayer>();
        made->prepareCompleted.Add([this](auto&&...) { Count("prepared"); });
        made->started.Add([this](auto&&...) { Count("started"); });
        made->loopPointReached.Add([this](auto&&...) { Count("loop"); });
        made->frameDropped.Add([this](auto&&...) { Count("dropped"); });
        made->seekCompleted.Add([this](auto&&...) { Count("seeked"); });
        made->frameReady.Add([this](const Handle<VideoPlayer>&, std::int64_t frame) {
            Count("ready");
            readyFrames.push_back(frame);
        });
        made->errorReceived.Add([this](const Handle<VideoPlayer>&, const std::string& message) {
            Count("error");
            errors.push_back(message);
        });
        return made;
    }

    void Count(const std::string& event) {
        EXPECT_TRUE(IsMainThread()) << event;
        ++events[event];
    }

    /// Runs frames that take no time, so that a playing video stands still, until the frame is shown.
    [[nodiscard]] bool WaitShown(const Handle<VideoPlayer>& player, std::int64_t frame) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (player->shownFrame() != frame) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame(0);
        }
        return true;
    }

    /// The frame whose grey the texture shows.
    static std::int64_t Shown(const Handle<VideoPlayer>& player) {
        return GreyClipFrame(ReadPixels(player->texture()).center().r);
    }

    std::map<std::string, int> events;
    std::vector<std::int64_t> readyFrames;
    std::vector<std::string> errors;
};

TEST_F(VideoTest, PlaysEveryFrameAtItsRateAndEndsOnce) {
    const auto player = MakePlayer();
    player->setClip(Create<VideoClip>("Video/grey"));
    player->Play();
    ASSERT_TRUE(WaitShown(player, 0));
    EXPECT_EQ(player->frameCount(), kFrames);
    EXPECT_FLOAT_EQ(player->frameRate(), kRate);
    EXPECT_DOUBLE_EQ(player->length(), 2.0);
    EXPECT_EQ(player->audioTrackCount(), 0);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(events["started"], 1);

    // A frame of the clip's own length at a time, each waited for, shows each picture in turn.
    for (std::int64_t expected = 0; expected < kFrames; ++expected) {
        ASSERT_TRUE(WaitShown(player, expected)) << expected;
        EXPECT_EQ(Shown(player), expected);
        if (expected + 1 < kFrames)
            Frame(1.0f / kRate);
    }
    Frames(3, 1.0f / kRate);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(events["loop"], 1);
    EXPECT_EQ(events["prepared"], 1);
    EXPECT_EQ(events["dropped"], 0);
    EXPECT_EQ(readyFrames.front(), 0);
    EXPECT_EQ(readyFrames.back(), kFrames - 1);
    EXPECT_TRUE(std::ranges::is_sorted(readyFrames));
}

TEST_F(VideoTest, LoopingWrapsAndSkippedFramesCountAsDropped) {
    const auto player = MakePlayer();
    player->setClip(Create<VideoClip>("Video/grey"));
    player->setLooping(true);
    player->Play();
    ASSERT_TRUE(WaitShown(player, 0));
    Frame(0.5f); // six frames on: five are never shown
    ASSERT_TRUE(WaitShown(player, 6));
    EXPECT_EQ(events["dropped"], 1);
    Frame(1.75f); // past the end, to 0.25 s
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(events["loop"], 1);
    EXPECT_NEAR(player->time(), 0.25, 1e-4);
    ASSERT_TRUE(WaitShown(player, 3));

    // A seek while playing, whose frame the clock passes before the decoder answers it, ends with the frame after.
    player->setTime(1.0);
    Frame(0.25f);
    ASSERT_TRUE(WaitShown(player, 15));
    EXPECT_EQ(events["seeked"], 1);
}

TEST_F(VideoTest, SmallStepsAheadDecodeOnAndOthersSeek) {
    const auto player = MakePlayer();
    player->setClip(Create<VideoClip>("Video/grey"));
    player->Prepare();
    ASSERT_TRUE(FramesUntil([&] { return player->isPrepared(); }));
    ASSERT_TRUE(player->canSetTime());
    ASSERT_TRUE(FramesUntil([&] { return player->shownFrame() == 0; }));
    const std::int64_t seeksAtStart = player->decoderSeekCount();

    // Frame by frame, as a caller that sets the time every frame does.
    for (std::int64_t frame = 1; frame <= 14; ++frame) {
        player->setFrame(frame);
        ASSERT_TRUE(WaitShown(player, frame)) << frame;
        EXPECT_EQ(Shown(player), frame);
    }
    EXPECT_EQ(player->decoderSeekCount(), seeksAtStart);
    EXPECT_EQ(events["seeked"], 14);

    // Back, or further ahead than a second's decoding, seeks; the end is the last frame, one on from 22.
    const struct {
        double time;
        std::int64_t frame;
        bool seeks;
    } jumps[] = {{0.25, 3, true}, {1.9, 22, true}, {5.0, kFrames - 1, false}, {-1.0, 0, true}};
    std::int64_t seeks = seeksAtStart;
    for (const auto& jump : jumps) {
        player->setTime(jump.time);
        ASSERT_TRUE(WaitShown(player, jump.frame)) << jump.time;
        EXPECT_EQ(Shown(player), jump.frame) << jump.time;
        seeks += jump.seeks;
        EXPECT_EQ(player->decoderSeekCount(), seeks) << jump.time;
    }
    EXPECT_EQ(events["seeked"], 14 + 4);
    EXPECT_EQ(events["started"], 0);
}

TEST_F(VideoTest, AFrameMissingFromTheStreamIsAnsweredOnceByTheNext) {
    const int gaps[] = {5, 6};
    WriteGreyClip((package.path() / "resources/Video/gaps.mp4").string(), 12, kRate, gaps);
    const auto player = MakePlayer();
    player->setClip(Create<VideoClip>("Video/gaps"));
    player->Prepare();
    ASSERT_TRUE(WaitShown(player, 0));
    const auto rest = [&] {
        for (int frame = 0; frame < 40; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame(0);
        }
    };

    // Held on a frame that the stream lacks, as a paused player or a held section is, the decoder hands over the
    // next frame once and then rests.
    player->setFrame(5);
    ASSERT_TRUE(WaitShown(player, 7));
    EXPECT_EQ(Shown(player), 7);
    EXPECT_EQ(events["seeked"], 1);
    const int ready = events["ready"];
    const std::int64_t seeks = player->decoderSeekCount();
    rest();
    // A frame inside the gap, or the frame shown itself, is the one shown already: each seek completes without a
    // frame handed over, and without a seek of the decoder's.
    for (const int frame : {6, 7, 7, 5}) {
        const int seeked = events["seeked"];
        player->setFrame(frame);
        rest();
        EXPECT_EQ(events["seeked"], seeked + 1) << frame;
    }
    EXPECT_EQ(events["ready"], ready);
    EXPECT_EQ(player->decoderSeekCount(), seeks);
    EXPECT_EQ(player->shownFrame(), 7);

    player->setFrame(8);
    ASSERT_TRUE(WaitShown(player, 8));
    EXPECT_EQ(Shown(player), 8);
}

TEST_F(VideoTest, TargetMaterialReceivesTheTexture) {
    const auto player = MakePlayer();
    const auto material = MakeMaterial("Util/ClearWithColor");
    player->setTargetMaterial(material, "_Shadow");
    player->setUrl((package.path() / "resources/Video/grey.mp4").string());
    player->setTime(0.5);
    player->Prepare();
    ASSERT_TRUE(WaitShown(player, 6));
    EXPECT_EQ(material->GetTexture("_Shadow"), Handle<Texture>(player->texture()));
}

TEST_F(VideoTest, WhatCannotBeOpenedIsOneError) {
    const std::string text = "not a video at all, only some words that no demuxer takes for one";
    package.Write("resources/Video/garbage.mp4", text);
    const std::string outside =
        package.Write("elsewhere/grey.mp4", ReadFile(package.path() / "resources/Video/grey.mp4"));
    const std::function<void(VideoPlayer&)> sources[] = {
        [](VideoPlayer& p) { p.setClip(Create<VideoClip>("Video/garbage")); },
        [](VideoPlayer& p) { p.setClip(Create<VideoClip>("Video/missing")); },
        [](VideoPlayer& p) { p.setClip(Create<VideoClip>("../elsewhere/grey")); },
        [](VideoPlayer& p) { p.setUrl("http://127.0.0.1:9/grey.mp4"); },
        [&](VideoPlayer& p) { p.setUrl("subfile,,start,0,end,0,,:" + outside); },
    };
    for (const auto& setSource : sources) {
        events.clear();
        const auto player = MakePlayer();
        setSource(*player);
        player->Play();
        ASSERT_TRUE(FramesUntil([&] { return events["error"] > 0; }));
        Frames(3);
        EXPECT_EQ(events["error"], 1) << errors.back();
        EXPECT_EQ(events["prepared"] + events["started"] + events["ready"], 0) << errors.back();
        EXPECT_FALSE(player->isPrepared());
        EXPECT_FALSE(player->texture());
    }
}

TEST_F(VideoTest, DestroyedWhileDecodingRaisesNothing) {
    for (int round = 0; round < 5; ++round) {
        const auto player = MakePlayer();
        player->setClip(Create<VideoClip>("Video/grey"));
        player->Play();
        Frames(round);
        player->setTime(1.5);
        DestroyImmediate(player->node());
        const auto before = events;
        Frames(3);
        EXPECT_EQ(events, before);
    }
}

} // namespace
} // namespace test
