#include "engine/graphics/Screen.h"
#include "render/PlatformRenderDriver.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "states/camera/MedicalBeautyScopedRegionCameraController.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/Near.h"
#include "tests/support/StandardRig.h"

namespace {

using engine::TouchPhase;
using test::Near;

// The face state's box around a pose half a metre from the face.
constexpr ScopedRegionBox kBox{.desiredViewDistance = 0.5f, .minViewOffset = 0.35f, .maxViewOffset = 0.05f};

TEST(ScopedRegionBox, ZoomSlowsInTheLastFifthAndHurriesFarBack) {
    const struct {
        float distance;
        bool isPinchIn;
        float factor;
    } cases[] = {
        // At the pose the camera stands 0.35 of the 0.4 from the nearest to the farthest point.
        {0.5f, true, 2.75f},
        {0.54f, true, 2.95f},
        {0.545f, true, 0.55f * 2.975f},
        {0.56f, true, 0.1f * 3},
        {0.185f, false, 0.55f * 1.175f},
        {0.15f, false, 0.1f},
        {0.185f, true, 1.175f},
    };
    for (const auto& [distance, isPinchIn, factor] : cases)
        EXPECT_NEAR(ScopedRegion::ZoomDamping(kBox, distance, isPinchIn), factor, 1e-5f) << distance;
}

TEST(ScopedRegionBox, ZoomSpringsBackPastEightyNineOrNinetyFivePercent) {
    const struct {
        float distance;
        bool isPinchIn;
        std::optional<float> jumpTo;
        float glideTo = 0;
    } cases[] = {
        {0.544f, true, {}},  {0.546f, true, 0.55f, 0.545f},
        {0.168f, false, {}}, {0.166f, false, 0.15f, 0.5f - 0.96f * 0.35f},
        {0.1f, true, {}},    {0.9f, false, {}},
    };
    for (const auto& [distance, isPinchIn, jumpTo, glideTo] : cases) {
        const std::optional<ZoomSpringBack> springBack = ScopedRegion::ZoomOverrun(kBox, distance, isPinchIn);
        ASSERT_EQ(springBack.has_value(), jumpTo.has_value()) << distance;
        if (jumpTo) {
            EXPECT_NEAR(springBack->jumpTo, *jumpTo, 1e-6f);
            EXPECT_NEAR(springBack->glideTo, glideTo, 1e-6f);
        }
    }
}

TEST(ScopedRegionBox, MoveSlowsNearTheEdgeAndGlidesBackInside) {
    EXPECT_NEAR(ScopedRegion::MoveDamping(kBox, 0.048f), 1, 1e-5f);
    EXPECT_NEAR(ScopedRegion::MoveDamping(kBox, 0.054f), 0.6f, 1e-5f);
    EXPECT_NEAR(ScopedRegion::MoveDamping(kBox, 0.07f), 0.2f, 1e-5f);
    EXPECT_FALSE(ScopedRegion::MoveOverruns(kBox, 0.0594f));
    EXPECT_TRUE(ScopedRegion::MoveOverruns(kBox, 0.0595f));

    // The camera looks along -z at a point 6 cm right of the desired one, and 1 m nearer, which does not count.
    const Vec3 desired(0, 1.6f, 0);
    const Vec3 lookAt(0.06f, 1.6f, 1);
    const Vec3 forward(0, 0, -1);
    const struct {
        Vec3 back;
        Vec3 displacement;
    } cases[] = {
        {{-0.01f, 0, 0}, {-0.01f, 0, 0}},
        {{-0.11f, 0, 0}, {-0.11f, 0, 0}},
        // Not inwards, or out across the other side: to 5.4 cm in the direction of the offset.
        {{0.01f, 0, 0}, {-0.006f, 0, -1}},
        {{-0.13f, 0, 0}, {-0.006f, 0, -1}},
        {{0, 0.01f, 0}, {-0.006f, 0, -1}},
    };
    for (const auto& [back, displacement] : cases)
        EXPECT_TRUE(Near(ScopedRegion::MoveSpringBack(kBox, lookAt, desired, forward, back), displacement, 1e-6f))
            << back.x;
}

/// A camera half a metre in front of a face at 1.6 m, on a 200 x 400 screen with a field of view of 60 degrees.
class ScopedRegionCameraTest : public test::GraphicsTest {
protected:
    ScopedRegionCameraTest() {
        engine::Screen::Resize(200, 400);
        adjuster = PlatformRenderDriver::getInstance()->node()->AddComponent<CameraAnimationAdjuster>();
        // The clip player fits the camera to the screen once, in its first frame.
        Frame();
        camera->setPosition(kLookFrom);
        camera->LookAt(kLookAt);
        GetMainCamera()->setFieldOfView(60);
        adjuster->setLastLookAtPosition(kLookAt);
        controller->SetDesiredViewPosition(kLookFrom, kLookAt, 0.15f, 0.05f, 0.06f);
        controller->Reset(rig);
    }

    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            controller->Update();
            distances.push_back(distance());
            offsets.push_back(offset());
            ASSERT_TRUE(Near(camera->position() - adjuster->lastLookAtPosition(), -forward() * distance(), 1e-5f))
                << "the point looked at goes with the camera across the view";
        }
    }

    /// Two fingers on the middle row, `span` pixels apart, part by `step` pixels a frame; they lift once `until`
    /// holds, or after so many frames.
    void Pinch(
        float span, float step, int frames, const std::function<bool()>& until = [] { return false; }) {
        for (int i = 0; i <= frames; ++i) {
            const bool last = i == frames || (i > 0 && until());
            const TouchPhase phase = i == 0 ? TouchPhase::Began : last ? TouchPhase::Ended : TouchPhase::Moved;
            span += phase == TouchPhase::Moved ? step : 0;
            engine::Input::PushTouch(0, phase, {100 - span / 2, 200});
            engine::Input::PushTouch(1, phase, {100 + span / 2, 200});
            Run(1);
            if (last)
                return;
        }
    }

    /// One finger from the middle, by `step` pixels a frame.
    void Swipe(Vec2 step, int frames) {
        for (int i = 0; i <= frames; ++i) {
            const TouchPhase phase = i == 0 ? TouchPhase::Began : i < frames ? TouchPhase::Moved : TouchPhase::Ended;
            engine::Input::PushTouch(0, phase, Vec2(100, 200) + step * float(i));
            Run(1);
        }
    }

    Vec3 forward() const { return camera->forward(); }
    float distance() const { return glm::dot(forward(), adjuster->lastLookAtPosition() - camera->position()); }
    float offset() const {
        const Vec3 offset = adjuster->lastLookAtPosition() - kLookAt;
        return glm::length(offset - forward() * glm::dot(offset, forward()));
    }

    static constexpr Vec3 kLookAt{0, 1.6f, 0};
    static constexpr Vec3 kLookFrom{0, 1.6f, 0.5f};
    /// A pixel's width in the plane looked at: the view is 2 x 0.5 x tan 30 degrees high.
    static constexpr float kMetresPerPixel = 0.57735027f / 400;

    Handle<test::StandardRig> rig = test::StandardRig::Create();
    Handle<Node> camera = GetMainCamera()->node();
    Handle<CameraAnimationAdjuster> adjuster;
    std::shared_ptr<MedicalBeautyScopedRegionCameraController> controller =
        std::make_shared<MedicalBeautyScopedRegionCameraController>();
    std::vector<float> distances;
    std::vector<float> offsets;
};

TEST_F(ScopedRegionCameraTest, PinchesStayInTheBoxAndGlideBackInsideFromItsLimits) {
    const struct {
        float step;
        float limit;
        float glideTo;
    } cases[] = {
        // Parting fingers bring the camera to 0.15 m and back to 96 % of the 0.35 m that it may come nearer.
        {15, 0.15f, 0.5f - 0.96f * 0.35f},
        // Closing ones take it 5 cm back and then to 4.5 cm.
        {-15, 0.55f, 0.545f},
    };
    for (const auto& [step, limit, glideTo] : cases) {
        camera->setPosition(kLookFrom);
        distances.clear();
        // Only the jump goes past where the glide ends: until then the camera stops short of the valve.
        const auto beyondGlide = [&, limit = limit, glideTo = glideTo](float d) {
            return (d - glideTo) * (limit - glideTo) >= 0;
        };
        Pinch(step > 0 ? 40 : 400, step, 60, [&] { return beyondGlide(distance()); });
        ASSERT_TRUE(beyondGlide(distances.back())) << step << ": " << testing::PrintToString(distances);
        const float extreme = step > 0 ? std::ranges::min(distances) : std::ranges::max(distances);
        EXPECT_LE(std::abs(extreme - limit), 0.09f * std::abs(glideTo - limit)) << "at most one frame of the glide";
        EXPECT_TRUE(step > 0 ? extreme >= limit - 1e-6f : extreme <= limit + 1e-6f) << extreme;

        // The glide takes 0.3 s, eighteen frames, of which the fingers saw one or two.
        Run(14);
        EXPECT_GT(std::abs(distances.back() - glideTo), 1e-5f);
        Run(4);
        EXPECT_NEAR(distances.back(), glideTo, 1e-5f);
        Run(30);
        EXPECT_NEAR(distances.back(), glideTo, 1e-5f) << "nothing runs on after the glide";
    }
}

TEST_F(ScopedRegionCameraTest, SwipeSlidesTheViewAndGlidesBackByATenthOfTheScreen) {
    Swipe({6, 6}, 30);
    const float widest = *std::ranges::max_element(offsets);
    EXPECT_GT(widest, 0.05f);
    EXPECT_LE(widest, 0.99f * 0.06f);

    // The glide back, against the swipe, is as long as 20 pixels and takes 0.4 s.
    Run(30);
    EXPECT_NEAR(offsets.back(), widest - 20 * kMetresPerPixel, 1e-4f);
    EXPECT_NEAR(distances.back(), 0.5f, 1e-5f);
}

TEST_F(ScopedRegionCameraTest, ASwipeAlongTheEdgeGlidesBackToNinetyPercentOfIt) {
    // Nearly to the edge sideways, then up along it: a tenth of the screen back down would leave the box.
    controller->On_SwipeStart({.touchCount = 1, .position = {100, 200}, .deltaPosition = {0, 0}});
    Vec2 finger(100, 200);
    for (const Vec2 step : {Vec2(20, 0.2f), {20, 0.2f}, {0.8f, 0.2f}, {0.2f, 5}, {0.2f, 5}}) {
        controller->On_Swipe({.touchCount = 1, .position = finger += step});
        Run(1);
    }
    const Vec3 edge = adjuster->lastLookAtPosition() - kLookAt;
    EXPECT_GT(glm::length(edge), 0.058f);
    Run(30);
    controller->On_SwipeEnd({});
    Run(10);
    EXPECT_NEAR(offsets.back(), 0.9f * 0.06f, 1e-5f);
    EXPECT_TRUE(Near(engine::Normalize(adjuster->lastLookAtPosition() - kLookAt), engine::Normalize(edge), 1e-5f));
}

TEST_F(ScopedRegionCameraTest, ASwipeWithinAFifthOfASecondOfAPinchDoesNothing) {
    const auto swipe = [&](Vec2 from) {
        controller->On_SwipeStart({.touchCount = 1, .position = from, .deltaPosition = {2, 2}});
        for (int i = 0; i < 3; ++i) {
            controller->On_Swipe({.touchCount = 1, .position = from + Vec2(2, 2) * float(i)});
            Run(1);
        }
        controller->On_SwipeEnd({});
    };
    controller->On_PinchOut({.touchCount = 2, .position = {100, 200}, .twoFingerDistance = 60, .deltaPinch = 2});
    controller->On_PinchEnd({});
    Run(1);
    swipe({100, 200});
    Run(30);
    EXPECT_EQ(offsets.back(), 0);

    // The pinch brought the camera nearer, where a pixel is less.
    swipe({100, 200});
    EXPECT_NEAR(offsets.back(), 3 * glm::length(Vec2(2, 2)) * kMetresPerPixel * distances.back() / 0.5f, 1e-6f);
}

TEST_F(ScopedRegionCameraTest, StopEndsTheGlidesAndTheListening) {
    Pinch(40, 15, 60, [&] { return std::abs(distance() - 0.15f) < 1e-4f; });
    ASSERT_FALSE(controller->canInterruptPinchZoom()) << "it springs back";
    const Vec3 stopped = camera->position();
    controller->Stop();
    EXPECT_TRUE(controller->IsStopped());
    Run(30);
    Pinch(40, 15, 10);
    Swipe({6, 6}, 10);
    EXPECT_EQ(camera->position(), stopped);

    // Without a clip player it does not start; a destroyed avatar counts as none.
    engine::Destroy(adjuster);
    Frame();
    controller->Reset(rig);
    EXPECT_TRUE(controller->IsStopped());
    PlatformRenderDriver::getInstance()->node()->AddComponent<CameraAnimationAdjuster>();
    controller->Reset(rig);
    EXPECT_FALSE(controller->IsStopped());
    engine::Destroy(rig->node());
    Frame();
    EXPECT_TRUE(controller->IsStopped());
}

} // namespace
