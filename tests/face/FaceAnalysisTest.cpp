#include "tessil/face/FaceAnalysis.h"

#include "tessil/face/FaceMeasures.h"
#include "tests/face/Pictures.h"

#include <gmock/gmock.h>

#include <functional>
#include <numbers>

namespace {

using tessil::DetectionCode;
using tessil::FacePoint;
using tessil::ProfilePoint;
using tessil::RgbImage;

using test::Front;
using test::Photo;

using Derive = std::function<RgbImage(const RgbImage&)>;

RgbImage Mirrored(const RgbImage& image) {
    return test::Resampled(image, image.width, image.height, [&](double x, double y) {
        return std::pair{image.width - x, y};
    });
}

/// Scaled by `factor` about the picture's centre.
Derive Scaled(double factor) {
    return [=](const RgbImage& image) {
        const double cx = image.width / 2.0;
        const double cy = image.height / 2.0;
        return test::Resampled(image, image.width, image.height, [&](double x, double y) {
            return std::pair{cx + (x - cx) / factor, cy + (y - cy) / factor};
        });
    };
}

Derive Shifted(double right, double down) {
    return [=](const RgbImage& image) {
        return test::Resampled(image, image.width, image.height, [&](double x, double y) {
            return std::pair{x - right, y - down};
        });
    };
}

/// Turned clockwise on the screen by `degrees` about `centre`.
Derive Rotated(double degrees, FacePoint centre) {
    return [=](const RgbImage& image) {
        const double angle = degrees * std::numbers::pi / 180;
        return test::Resampled(image, image.width, image.height, [&](double x, double y) {
            // The opposite turn finds the source, with y pointing down.
            const double dx = x - centre.x;
            const double dy = y - centre.y;
            return std::pair{centre.x + dx * std::cos(angle) + dy * std::sin(angle),
                             centre.y - dx * std::sin(angle) + dy * std::cos(angle)};
        });
    };
}

/// What lies around `centre` moved by (dx, dy), fading out with the distance (`spread` in each direction), the rest
/// of the picture in place.
Derive Displaced(FacePoint centre, FacePoint spread, double dx, double dy) {
    return [=](const RgbImage& image) {
        return test::Resampled(image, image.width, image.height, [&](double x, double y) {
            const double u = (x - centre.x) / spread.x;
            const double v = (y - centre.y) / spread.y;
            const double weight = std::exp(-(u * u + v * v) / 2);
            return std::pair{x - dx * weight, y - dy * weight};
        });
    };
}

struct Case {
    const char* picture;
    Derive derive;
    DetectionCode expected;
};

TEST(FaceAnalysisTest, FrontPhotographsAreJudgedByWhatTheyShow) {
    const RgbImage front = Photo("front.png");
    // The nose is 30 (tip) and 27 (nasion) at about (362, 484) to (358, 572), the jaw 327 pixels wide, the chin (8)
    // at (355, 745): the face is too long to come nearer about the picture's middle without leaving it.
    const Case cases[] = {
        {"as taken", {}, DetectionCode::Ok},
        {"mirrored", Mirrored, DetectionCode::Ok},
        {"nearer", [](const RgbImage& image) { return Scaled(1.7)(Shifted(0, -80)(image)); }, DetectionCode::TooNear},
        {"further", Scaled(0.6), DetectionCode::TooFar},
        {"the chin below the picture", Shifted(0, 300), DetectionCode::LandmarkNotEnough},
        {"the nose towards the picture's right", Displaced({360, 530}, {35, 60}, 60, 0), DetectionCode::TurnedLeft},
        {"the nose towards the picture's left", Displaced({360, 530}, {35, 60}, -60, 0), DetectionCode::TurnedRight},
        {"the nose's tip raised", Displaced({358, 572}, {50, 25}, 0, -26), DetectionCode::PitchedUp},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Front(test.derive ? test.derive(front) : front).code, test.expected) << test.picture;
    EXPECT_EQ(Front(Photo("front-b.png")).code, DetectionCode::Ok);
    EXPECT_EQ(Front(Photo("no-face.png")).code, DetectionCode::FaceNotDetected);
}

TEST(FaceAnalysisTest, FrontMeasuresComeFromTheLandmarks) {
    // A face 100 px wide at the jaw, whose ends are at y 100; the nose line 10 px right of the jaw's and eyes'
    // middle, its tip 10 px below the jaw's ends; lips 20 px apart across a 50 px mouth; eyes 40 px apart in a
    // picture 200 px wide; nasion to chin 90 px.
    tessil::Landmarks points{};
    points[0] = {50, 100};
    points[16] = {150, 100};
    for (size_t at = 36; at <= 41; ++at)
        points[at] = {80, 90};
    for (size_t at = 42; at <= 47; ++at)
        points[at] = {120, 90};
    points[27] = {110, 90};
    points[30] = {110, 110};
    points[8] = {100, 180};
    points[48] = {75, 140};
    points[54] = {125, 140};
    for (size_t at : {61, 62, 63})
        points[at] = {100, 130};
    for (size_t at : {65, 66, 67})
        points[at] = {100, 150};
    const tessil::FrontMeasures measures = tessil::MeasureFront(points, 200);
    EXPECT_FLOAT_EQ(measures.mouthOpening, 20.0f / 50);
    EXPECT_FLOAT_EQ(measures.eyeDistance, 40.0f / 200);
    EXPECT_FLOAT_EQ(measures.turn, 10.0f / 100);
    EXPECT_FLOAT_EQ(measures.noseHeight, 10.0f / 90);
}

/// One measure set to `value` in measures that pass, and the code that it gives.
template <class Measures>
struct Limit {
    const char* name;
    float Measures::*measure;
    float value;
    DetectionCode expected;
};

template <class Measures>
void ExpectJudged(DetectionCode (*judge)(const Measures&), const Measures& passing,
                  std::initializer_list<Limit<Measures>> limits) {
    for (const Limit<Measures>& limit : limits) {
        Measures measures = passing;
        measures.*limit.measure = limit.value;
        EXPECT_EQ(judge(measures), limit.expected) << limit.name;
    }
}

TEST(FaceAnalysisTest, EachLimitGivesItsCodeJustPastItAndTheFirstOneFailedWins) {
    using Front = tessil::FrontMeasures;
    // An upright face straight at the camera at 0.6 m, which passes every check.
    ExpectJudged<Front>(
        tessil::JudgeFront, {.mouthOpening = 0.05f, .eyeDistance = 0.21f, .turn = 0, .noseHeight = 0.46f},
        {
            {"lips parted just short of a fifth of the mouth", &Front::mouthOpening, 0.19f, DetectionCode::Ok},
            {"lips parted past it", &Front::mouthOpening, 0.21f, DetectionCode::MouthIsOpen},
            {"eyes just within the near limit", &Front::eyeDistance, 0.31f, DetectionCode::Ok},
            {"eyes past it", &Front::eyeDistance, 0.33f, DetectionCode::TooNear},
            {"eyes just within the far limit", &Front::eyeDistance, 0.15f, DetectionCode::Ok},
            {"eyes past it", &Front::eyeDistance, 0.13f, DetectionCode::TooFar},
            {"turned a little to the left", &Front::turn, 0.05f, DetectionCode::Ok},
            {"turned too far to the left", &Front::turn, 0.07f, DetectionCode::TurnedLeft},
            {"turned a little to the right", &Front::turn, -0.05f, DetectionCode::Ok},
            {"turned too far to the right", &Front::turn, -0.07f, DetectionCode::TurnedRight},
            {"chin raised a little", &Front::noseHeight, 0.32f, DetectionCode::Ok},
            {"chin raised too far", &Front::noseHeight, 0.30f, DetectionCode::PitchedUp},
            {"chin lowered a little", &Front::noseHeight, 0.60f, DetectionCode::Ok},
            {"chin lowered too far", &Front::noseHeight, 0.62f, DetectionCode::PitchedDown},
        });
    EXPECT_EQ(tessil::JudgeFront({.mouthOpening = 0.3f, .eyeDistance = 0.1f, .turn = 0.2f, .noseHeight = 0.9f}),
              DetectionCode::MouthIsOpen);
    EXPECT_EQ(tessil::JudgeFront({.mouthOpening = 0, .eyeDistance = 0.21f, .turn = -0.2f, .noseHeight = 0.9f}),
              DetectionCode::TurnedRight);

    using Side = tessil::SideMeasures;
    // A profile whose nose stands out by a tenth of the face, its nose line 1.5 degrees from the vertical.
    ExpectJudged<Side>(
        tessil::JudgeSide, {.noseProminence = 0.1f, .pitch = 1.5f},
        {
            {"the nose standing out just enough", &Side::noseProminence, 0.05f, DetectionCode::Ok},
            {"the nose hidden behind the cheek", &Side::noseProminence, 0.03f, DetectionCode::SideTurnedTooFar},
            {"the chin raised a little", &Side::pitch, 11.4f, DetectionCode::Ok},
            {"the chin raised too far", &Side::pitch, 11.6f, DetectionCode::SidePitchedUp},
            {"the chin lowered a little", &Side::pitch, -8.4f, DetectionCode::Ok},
            {"the chin lowered too far", &Side::pitch, -8.6f, DetectionCode::SidePitchedDown},
        });
    EXPECT_EQ(tessil::JudgeSide({.noseProminence = 0, .pitch = 30}), DetectionCode::SideTurnedTooFar);
}

FacePoint At(const tessil::SideResult& result, ProfilePoint point) {
    return result.points[static_cast<size_t>(point)];
}

TEST(FaceAnalysisTest, TheProfileIsReadFromTheSilhouette) {
    const RgbImage side = Photo("side.png");
    const tessil::FrontResult front = Front(Photo("front.png"));
    ASSERT_EQ(front.code, DetectionCode::Ok);

    const tessil::SideResult result = tessil::AnalyseSide(side, front);
    EXPECT_EQ(result.code, DetectionCode::Ok);
    EXPECT_EQ(result.facing, -1);
    // Where the portrait shows them.
    const std::pair<ProfilePoint, FacePoint> seen[] = {
        {ProfilePoint::Nasion, {314, 504}},    {ProfilePoint::NoseTip, {278, 566}},
        {ProfilePoint::Subnasale, {300, 607}}, {ProfilePoint::UpperLip, {286, 641}},
        {ProfilePoint::LipsMeet, {297, 665}},  {ProfilePoint::LowerLip, {288, 683}},
        {ProfilePoint::ChinFront, {328, 732}},
    };
    for (const auto& [point, expected] : seen) {
        EXPECT_NEAR(At(result, point).x, expected.x, 12) << static_cast<int>(point);
        EXPECT_NEAR(At(result, point).y, expected.y, 20) << static_cast<int>(point);
    }

    // The same head facing the other way.
    const tessil::SideResult mirrored = tessil::AnalyseSide(Mirrored(side), front);
    EXPECT_EQ(mirrored.code, DetectionCode::Ok);
    EXPECT_EQ(mirrored.facing, 1);
    for (size_t at = 0; at < result.points.size(); ++at) {
        EXPECT_NEAR(mirrored.points[at].x, static_cast<float>(side.width - 1) - result.points[at].x, 1.5) << at;
        EXPECT_NEAR(mirrored.points[at].y, result.points[at].y, 1.5) << at;
    }
}

/// A head facing left on a plain backdrop, its face's outline through `outline`'s (row, column) corners, the back of
/// its head in hair, moved down by `down` rows.
RgbImage DrawnProfile(std::span<const std::pair<double, double>> outline, double down) {
    constexpr uint32_t kWidth = 200;
    constexpr uint32_t kHeight = 280;
    RgbImage image{kWidth, kHeight, tessil::Bytes(size_t{kWidth} * kHeight * 3)};
    for (uint32_t y = 0; y < kHeight; ++y) {
        const double row = static_cast<double>(y) - down;
        std::optional<double> column;
        for (size_t i = 0; i + 1 < outline.size(); ++i) {
            const auto [top, from] = outline[i];
            const auto [bottom, to] = outline[i + 1];
            if (row >= top && row <= bottom)
                column = from + (to - from) * (row - top) / std::max(1.0, bottom - top);
        }
        for (uint32_t x = 0; x < kWidth; ++x) {
            std::array<uint8_t, 3> rgb{150, 160, 175};
            if (column && x >= std::lround(*column) && x < 170)
                rgb = x > 105 && row < 130 ? std::array<uint8_t, 3>{60, 40, 30} : std::array<uint8_t, 3>{200, 150, 120};
            std::copy(rgb.begin(), rgb.end(),
                      image.bytes.begin() + static_cast<std::ptrdiff_t>((size_t{y} * kWidth + x) * 3));
        }
    }
    return image;
}

/// The profile of DrawnProfile(outline, down), read with a front whose nasion, nose tip and chin lie in rows 100, 140
/// and `chin`, moved down with it.
tessil::SideResult ReadDrawnProfile(std::span<const std::pair<double, double>> outline, double down, double chin) {
    tessil::FrontResult front;
    front.width = 200;
    front.height = 280;
    front.points[27].y = static_cast<float>(100 + down);
    front.points[30].y = static_cast<float>(140 + down);
    front.points[8].y = static_cast<float>(chin + down);
    return tessil::AnalyseSide(DrawnProfile(outline, down), front);
}

TEST(FaceAnalysisTest, AStraightUpperLipIsReadWhereItTurnsIntoTheLipsWhereverTheRowsFall) {
    // From the crown down: forehead, nasion, nose tip, subnasale, an upright upper lip from row 156 to 178, the lips'
    // notch, the lower lip, the fold under it, the chin and the neck.
    constexpr std::pair<double, double> kOutline[] = {{20, 100}, {50, 60},  {70, 58},   {90, 60},  {100, 66}, {140, 40},
                                                      {152, 62}, {156, 60}, {178, 60},  {182, 66}, {190, 61}, {202, 68},
                                                      {214, 63}, {226, 80}, {230, 110}, {279, 110}};
    for (int down = 0; down < 4; ++down) {
        const tessil::SideResult result = ReadDrawnProfile(kOutline, down, 222);
        ASSERT_EQ(result.code, DetectionCode::Ok) << down;
        EXPECT_NEAR(At(result, ProfilePoint::Subnasale).y, 152 + down, 2) << down;
        EXPECT_NEAR(At(result, ProfilePoint::UpperLip).y, 178 + down, 2) << down;
        EXPECT_EQ(At(result, ProfilePoint::UpperLip).x, 60) << down;
        EXPECT_NEAR(At(result, ProfilePoint::LipsMeet).y, 182 + down, 1) << down;
        EXPECT_NEAR(At(result, ProfilePoint::LowerLip).y, 190 + down, 2) << down;
    }
}

TEST(FaceAnalysisTest, TheBottomOfALevelChinIsReadHalfwayBackToTheNeckWhereverTheRowsFall) {
    // The chin's upright front down to row 222, then its underside, level enough that the rows cross it about seven
    // columns apart, back to the neck's upright front at column 130 from row 232.
    constexpr std::pair<double, double> kOutline[] = {{20, 100}, {50, 60},  {70, 58},   {90, 60},  {100, 66}, {140, 40},
                                                      {152, 62}, {156, 60}, {178, 60},  {182, 66}, {190, 61}, {202, 68},
                                                      {214, 63}, {222, 63}, {232, 130}, {279, 132}};
    for (const double down : {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}) {
        const tessil::SideResult result = ReadDrawnProfile(kOutline, down, 228);
        ASSERT_EQ(result.code, DetectionCode::Ok) << down;
        EXPECT_NEAR(At(result, ProfilePoint::ChinFront).x, 63, 1) << down;
        // The underside reaches column 96.5 at row 227.
        EXPECT_NEAR(At(result, ProfilePoint::ChinBottom).x, 96.5, 1) << down;
        EXPECT_NEAR(At(result, ProfilePoint::ChinBottom).y, 227 + down, 1) << down;
    }
}

TEST(FaceAnalysisTest, SidePhotographsAreJudgedByWhatTheyShow) {
    const RgbImage side = Photo("side.png");
    const RgbImage sideB = Photo("side-b.png");
    const tessil::FrontResult front = Front(Photo("front.png"));
    const tessil::FrontResult frontB = Front(Photo("front-b.png"));
    // Turned about the nose's tip: facing left, clockwise raises the chin.
    const FacePoint tip{278, 566};
    const FacePoint tipB{251, 564};
    EXPECT_EQ(tessil::AnalyseSide(sideB, frontB).code, DetectionCode::Ok);
    EXPECT_EQ(tessil::AnalyseSide(Rotated(15, tipB)(sideB), frontB).code, DetectionCode::SidePitchedUp);
    EXPECT_EQ(tessil::AnalyseSide(Mirrored(Rotated(15, tipB)(sideB)), frontB).code, DetectionCode::SidePitchedUp);
    EXPECT_EQ(tessil::AnalyseSide(Rotated(-17, tipB)(sideB), frontB).code, DetectionCode::SidePitchedDown);
    EXPECT_EQ(tessil::AnalyseSide(Rotated(-15, tip)(side), front).code, DetectionCode::SidePitchedDown);
    EXPECT_EQ(tessil::AnalyseSide(Rotated(15, tip)(side), front).code, DetectionCode::SidePitchedUp);
    EXPECT_EQ(tessil::AnalyseSide(Rotated(25, tipB)(sideB), frontB).code, DetectionCode::SidePitchedUp);

    EXPECT_EQ(tessil::CheckSide(side), DetectionCode::Ok);
    EXPECT_EQ(tessil::CheckSide(Photo("no-face.png")), DetectionCode::SideNotDetected);
    const RgbImage grey{64, 64, tessil::Bytes(64 * 64 * 3, 128)};
    EXPECT_EQ(tessil::CheckSide(grey), DetectionCode::SideNotDetected);
    EXPECT_EQ(tessil::AnalyseSide(grey, front).code, DetectionCode::SideNotDetected);
}

TEST(FaceAnalysisTest, AChinThatEndsSoonAfterTheLowerLipIsReadOnTheChinNotOnTheNeck) {
    // The receding chin ends about a fifth of the face's height below the lower lip, where its fold is looked for: a
    // front that shows the face a little longer makes the search reach past the chin.
    const RgbImage side = Photo("side-b.png");
    const tessil::FrontResult front = Front(Photo("front.png"));
    ASSERT_EQ(front.code, DetectionCode::Ok);
    const tessil::SideResult reference = tessil::AnalyseSide(side, front);
    for (const double longer : {1.04, 1.08}) {
        const tessil::FrontResult scaled = Front(Scaled(longer)(Photo("front.png")));
        ASSERT_EQ(scaled.code, DetectionCode::Ok) << longer;
        const tessil::SideResult result = tessil::AnalyseSide(side, scaled);
        for (const ProfilePoint point : {ProfilePoint::ChinFront, ProfilePoint::ChinBottom}) {
            EXPECT_NEAR(At(result, point).x, At(reference, point).x, 6) << longer;
            EXPECT_NEAR(At(result, point).y, At(reference, point).y, 6) << longer;
        }
    }
}

} // namespace

TEST(FaceAnalysisTest, TheSideCheckLooksForFacesOfThePortraitsSizeOnly) {
    const auto widthOf = [](const tessil::FaceBox& box) { return box.right - box.left + 1.0; };
    const tessil::GreyImage front = tessil::ToGrey(Photo("front.png"));
    const std::vector<tessil::FaceBox> faces = tessil::DetectFaces(front);
    ASSERT_EQ(faces.size(), 1u);
    // The scales left out find only faces below the smallest asked for; the portrait's face is found from any.
    for (const double smallest : {0.0, 0.5, 1.0, 1.5})
        EXPECT_TRUE(tessil::FindsFace(front, smallest * widthOf(faces[0]))) << smallest;
    const tessil::GreyImage far = tessil::ToGrey(Scaled(0.3)(Photo("front.png")));
    const std::vector<tessil::FaceBox> farFaces = tessil::DetectFaces(far);
    ASSERT_EQ(farFaces.size(), 1u);
    EXPECT_TRUE(tessil::FindsFace(far, widthOf(farFaces[0])));
    EXPECT_FALSE(tessil::FindsFace(far, 2.5 * widthOf(farFaces[0])));
    for (const char* picture : {"side.png", "side-b.png", "no-face.png"})
        EXPECT_FALSE(tessil::FindsFace(tessil::ToGrey(Photo(picture)), 0)) << picture;
}
