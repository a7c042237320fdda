/*
 * Runs a face tracker on still pictures and checks the head angles, expression weights and points
 * that come back. TrackOnce makes a picture grey, scales it into a 640 x 640 box and gives it to a
 * new tracker, so no earlier face sways the reading; the test of losing and finding a face keeps
 * one tracker across its frames instead. Turned and mirrored copies of one photograph, and a clip
 * with listed turns, supply the expected angles. The head fit, the scaling and the mapping onto a
 * screen are also called directly.
 */
#include "tessil/face/FaceTracker.h"
#include "tests/face/Pictures.h"
#include "tests/support/EngineTest.h"

#include <numbers>

namespace {

namespace fs = std::filesystem;
using tessil::FaceMotionResult;
using tessil::FaceTracker;

/// The sample front photograph turned counter-clockwise by `degrees` about its centre.
tessil::RgbImage Turned(const tessil::RgbImage& photo, double degrees) {
    const double angle = degrees * std::numbers::pi / 180;
    const double cx = photo.width / 2.0;
    const double cy = photo.height / 2.0;
    // Rows run down, so a counter-clockwise turn on screen is a clockwise one in these coordinates.
    return test::Resampled(photo, photo.width, photo.height, [&](double x, double y) {
        // The returned point is the place in the photograph that is shown at (x, y). At 90
        // degrees, a point 100 to the right of the centre reads from 100 below it, so what was at
        // the bottom moves to the right: a counter-clockwise turn.
        const double dx = x - cx;
        const double dy = y - cy;
        return std::pair{cx + dx * std::cos(angle) - dy * std::sin(angle),
                         cy + dx * std::sin(angle) + dy * std::cos(angle)};
    });
}

tessil::RgbImage Mirrored(const tessil::RgbImage& photo) {
    return test::Resampled(photo, photo.width, photo.height, [&](double x, double y) {
        return std::pair{photo.width - x, y};
    });
}

std::optional<FaceMotionResult> TrackOnce(const tessil::RgbImage& photo) {
    // The shared pointer is built on an empty owner, so it points at the sample landmarks without
    // owning or deleting them; they must outlive the tracker.
    FaceTracker tracker(
        std::shared_ptr<const tessil::LandmarkModel>(std::shared_ptr<void>(), &test::SampleLandmarks()));
    return tracker.Track(tessil::ScaleToFit(tessil::ToGrey(photo), 640, 640));
}

uint8_t Weight(const FaceMotionResult& face, std::string_view shape) {
    // A shape's place in kFaceMotionShapes is its index into the weights, so the two must keep the
    // same order. A name that is not in the list yields the list's length as the index, which at()
    // checks against the number of weights.
    return face.weights.at(
        size_t(std::ranges::find(tessil::kFaceMotionShapes, shape) - tessil::kFaceMotionShapes.begin()));
}

} // namespace

TEST(FaceTrackerTest, ReadsTheSampleFaceAtRest) {
    const std::optional<FaceMotionResult> face = TrackOnce(test::Photo("front.png"));
    ASSERT_TRUE(face);
    ASSERT_TRUE(face->rotation);
    for (const float angle : *face->rotation)
        EXPECT_LT(std::abs(angle), 8.0f);
    EXPECT_LT(Weight(*face, "jawOpen"), 20);
    EXPECT_LT(Weight(*face, "eyeCloseLeft"), 20);
    EXPECT_LT(Weight(*face, "eyeCloseRight"), 20);
    // The in-between points lie between their neighbours: the first one between the first two of the jaw.
    EXPECT_FLOAT_EQ(face->points[68].x, (face->points[0].x + face->points[1].x) / 2);
    for (const tessil::FacePoint& point : face->points) {
        EXPECT_GT(point.x, 0);
        EXPECT_LT(point.x, 640);
    }
}

TEST(FaceTrackerTest, RollFollowsATurnOfThePictureAndMirroringTurnsRollAndYawBack) {
    const tessil::RgbImage front = test::Photo("front.png");
    const auto rest = TrackOnce(front);
    ASSERT_TRUE(rest && rest->rotation);
    for (const double degrees : {-15.0, 12.0}) {
        const auto turned = TrackOnce(Turned(front, degrees));
        ASSERT_TRUE(turned && turned->rotation) << degrees;
        // The angle at rest is subtracted so that the head's own tilt in the photograph cancels
        // out. With 2 degrees at rest, a turn by 12 must read between 11 and 17.
        EXPECT_NEAR((*turned->rotation)[0] - (*rest->rotation)[0], degrees, 3) << degrees;
    }
    // The picture is turned before it is mirrored so that the roll is well away from zero. Near
    // zero, a roll whose sign failed to change would still pass within 2 degrees; at about 12 it
    // misses by some 24.
    const auto mirrored = TrackOnce(Mirrored(Turned(front, 12)));
    const auto turned = TrackOnce(Turned(front, 12));
    ASSERT_TRUE(mirrored && mirrored->rotation && turned && turned->rotation);
    EXPECT_NEAR((*mirrored->rotation)[0], -(*turned->rotation)[0], 2);
    EXPECT_NEAR((*mirrored->rotation)[1], (*turned->rotation)[1], 2);
    EXPECT_NEAR((*mirrored->rotation)[2], -(*turned->rotation)[2], 2);
}

TEST(FaceTrackerTest, ReadsTheTurnsTiltsAndExpressionsOfTheCameraClip) {
    // The clip's head turns by engine angles (x, y, z); one that follows the tracked angles is its mirror image:
    // (pitch, -yaw, roll) is (x, -y, -z).
    struct Case {
        const char* frame;
        glm::vec3 turn;
        std::vector<std::string_view> expressions;
    };
    const Case cases[] = {
        {"00-front", {0, 0, 0}, {}},
        {"01-turned-left", {0, 25, 0}, {}},
        {"02-turned-right", {0, -25, 0}, {}},
        {"03-tilted-left", {0, 0, 15}, {}},
        {"04-tilted-right", {0, 0, -15}, {}},
        {"05-nodding", {12, 0, 0}, {}},
        {"06-jaw-open", {0, 0, 0}, {"jawOpen"}},
        {"07-eyes-closed", {0, 0, 0}, {"eyeCloseLeft", "eyeCloseRight"}},
        {"08-smiling", {0, 0, 0}, {"smile", "browRaise"}},
    };
    const fs::path clip = test::SamplePhoto("").parent_path().parent_path() / "camera";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const auto face =
            TrackOnce(tessil::DecodePhoto(test::ReadBytes(clip / (std::string(c.frame) + "-0.png"))).value());
        ASSERT_TRUE(face && face->rotation);
        const auto [roll, pitch, yaw] = *face->rotation;
        // Within a third of the turn and 6 degrees, as the fit has no perspective; an open mouth, whose corners drop,
        // also reads as the chin lifted by about 10 degrees.
        EXPECT_NEAR(pitch, c.turn.x, (c.expressions.empty() ? 6 : 12) + std::abs(c.turn.x) / 3);
        // A turn of 25 allows 6 + 25 / 3, about 14.3 degrees, so the yaw must lie between about
        // 10.7 and 39.3: loose in size, but a wrong sign fails.
        EXPECT_NEAR(yaw, c.turn.y, 6 + std::abs(c.turn.y) / 3);
        EXPECT_NEAR(roll, -c.turn.z, 6 + std::abs(c.turn.z) / 3);
        for (const std::string_view shape : tessil::kFaceMotionShapes) {
            // A frame with expressions is held only to those it lists, as one expression may stir
            // other shapes too. A frame without any must keep every shape low.
            if (std::ranges::find(c.expressions, shape) != c.expressions.end()) {
                EXPECT_GT(Weight(*face, shape), 50) << shape;
            } else if (c.expressions.empty()) {
                EXPECT_LT(Weight(*face, shape), 20) << shape;
            }
        }
    }
}

TEST(FaceTrackerTest, LandmarksThatFitNoHeadGiveNoRotation) {
    const auto face = TrackOnce(test::Photo("front.png"));
    ASSERT_TRUE(face);
    tessil::Landmarks landmarks;
    // The landmarks lead the face's points, and the in-between points after them are no part of
    // the head fit.
    std::copy_n(face->points.begin(), landmarks.size(), landmarks.begin());
    // The untouched landmarks must fit first, which shows that the refusal below comes from the
    // swap.
    ASSERT_TRUE(tessil::FitHeadRotation(landmarks));
    // The eyes where the mouth's corners are.
    std::swap(landmarks[36], landmarks[48]);
    std::swap(landmarks[45], landmarks[54]);
    EXPECT_FALSE(tessil::FitHeadRotation(landmarks));
    // With all points in one place there is no extent from which to read a direction.
    landmarks.fill({});
    EXPECT_FALSE(tessil::FitHeadRotation(landmarks));
}

TEST(FaceTrackerTest, FindsNothingWithoutAFaceAndFindsTheFaceAgainAfterwards) {
    FaceTracker tracker(
        std::shared_ptr<const tessil::LandmarkModel>(std::shared_ptr<void>(), &test::SampleLandmarks()));
    const tessil::GreyImage face = tessil::ScaleToFit(tessil::ToGrey(test::Photo("front.png")), 640, 640);
    const tessil::GreyImage none = tessil::ScaleToFit(tessil::ToGrey(test::Photo("no-face.png")), 640, 640);
    EXPECT_TRUE(tracker.Track(face));
    EXPECT_TRUE(tracker.Track(face)); // near the last one
    // The tracker has just followed a face, and must not report it again from memory when the
    // picture holds none.
    EXPECT_FALSE(tracker.Track(none));
    EXPECT_TRUE(tracker.Track(face));
}

TEST(FaceTrackerTest, ScalesToFitAndMapsMirroredOntoAScreenThatTheFrameFills) {
    // Each image is one even grey, so scaling must leave the value as it is however it blends
    // pixels, and any index within the result serves to check it.
    const tessil::GreyImage wide{1280, 720, tessil::Bytes(1280 * 720, 100)};
    const tessil::GreyImage narrow{320, 480, tessil::Bytes(320 * 480, 7)};
    const tessil::GreyImage scaledWide = tessil::ScaleToFit(wide, 640, 640);
    const tessil::GreyImage scaledNarrow = tessil::ScaleToFit(narrow, 640, 640);
    EXPECT_EQ(std::pair(scaledWide.width, scaledWide.height), std::pair(640u, 360u));
    // The longer side decides the scale, and a small image is enlarged: 640 / 480 takes the width
    // of 320 to 426.67, rounded to 427.
    EXPECT_EQ(std::pair(scaledNarrow.width, scaledNarrow.height), std::pair(427u, 640u));
    EXPECT_EQ(scaledWide.bytes.at(1000), 100);
    EXPECT_EQ(scaledNarrow.bytes.at(1000), 7);

    struct Case {
        tessil::FacePoint point;
        float screenWidth, screenHeight;
        tessil::FacePoint expected;
    };
    // A 640 x 640 frame on a 720 x 1280 screen is scaled by 2 and cut at both sides by 280 pixels.
    for (const Case& c : {Case{{0, 0}, 640, 640, {640, 0}}, Case{{100, 50}, 640, 640, {540, 50}},
                          Case{{0, 0}, 720, 1280, {1000, 0}}, Case{{320, 320}, 720, 1280, {360, 640}}}) {
        // On the tall screen, x = 0 becomes 0 * 2 - 280 = -280 and is mirrored to 720 + 280 =
        // 1000, so a point in the part cut off lands outside the screen and is not clamped to its
        // edge.
        const tessil::FacePoint screen = tessil::ToScreen(c.point, 640, 640, c.screenWidth, c.screenHeight);
        EXPECT_FLOAT_EQ(screen.x, c.expected.x);
        EXPECT_FLOAT_EQ(screen.y, c.expected.y);
    }
}
