/*
 * Renders the main avatar to a PNG, decodes it and runs the face detector and then the landmark
 * model on its grey version. The detector's single box tells the model where to place its points.
 * The test then checks positions only relative to the box and to one another, so it needs no
 * stored reference coordinates.
 */
#include "tessil/face/LandmarkModel.h"
#include "tests/e2e/SampleTest.h"

namespace {

using tessil::FacePoint;

class FaceLandmarks : public test::SampleTest {
protected:
    /// A portrait of the main avatar in the cosmetics state, as System+CaptureScreen writes it.
    std::optional<tessil::RgbImage> Portrait() {
        const std::filesystem::path file = data.path() / "portrait.png";
        Send("CosmetState+Enter", NextId());
        Send("System+DepressRender", 0, {{"renderType", 0}});
        Frames(20);
        Send("System+CaptureScreen", NextId(), {{"capturedImagePathName", file.string()}});
        Frames(4);
        const std::string bytes = test::ReadFile(file);
        return tessil::DecodePhoto(tessil::ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
};

// Averages the points from first to last, both included, so 36 to 41 divides by 6. The range must
// not be empty, as the count is the divisor.
FacePoint Centre(const tessil::Landmarks& points, size_t first, size_t last) {
    FacePoint sum;
    for (size_t i = first; i <= last; ++i)
        sum = {sum.x + points[i].x, sum.y + points[i].y};
    const auto count = static_cast<float>(last - first + 1);
    return {sum.x / count, sum.y / count};
}

} // namespace

TEST_F(FaceLandmarks, ASampleAvatarsPortraitShowsOneFaceWithItsPointsInPlace) {
    options.width = 720;
    options.height = 1280;
    StartAndLogIn();
    ASSERT_TRUE(Loads());
    const auto portrait = Portrait();
    ASSERT_TRUE(portrait);
    const tessil::GreyImage grey = tessil::ToGrey(*portrait);

    const std::vector<tessil::FaceBox> faces = tessil::DetectFaces(grey);
    // Stops the test here unless there is exactly one face, since front() on an empty vector is
    // undefined.
    ASSERT_EQ(faces.size(), 1u);
    const tessil::FaceBox& box = faces.front();
    const auto model = tessil::LandmarkModel::Load((sample / "package/streaming/corvanta/fd/").string());
    const tessil::Landmarks points = model->Locate(grey, box);

    // The jaw's points lie on the face's outline, which reaches a little past the detector's box.
    const float margin = 0.25f * static_cast<float>(box.right - box.left);
    // The margin comes from the box's width on all four sides: a box 200 wide lets points lie up
    // to 50 outside it.
    for (const FacePoint& point : points) {
        EXPECT_TRUE(
            point.x >= static_cast<float>(box.left) - margin && point.x <= static_cast<float>(box.right) + margin &&
            point.y >= static_cast<float>(box.top) - margin && point.y <= static_cast<float>(box.bottom) + margin)
            << point.x << ", " << point.y;
    }
    // Rows from the top: eyes, nose tip, mouth, chin. The eye on the picture's left comes first.
    const FacePoint leftEye = Centre(points, 36, 41);
    const FacePoint rightEye = Centre(points, 42, 47);
    const FacePoint mouth = Centre(points, 48, 67);
    EXPECT_LT(leftEye.x, points[30].x);
    EXPECT_LT(points[30].x, rightEye.x);
    // Rows grow downwards, so max picks the lower eye, and even that one must sit above the nose
    // tip.
    EXPECT_LT(std::max(leftEye.y, rightEye.y), points[30].y);
    EXPECT_LT(points[30].y, mouth.y);
    EXPECT_LT(mouth.y, points[8].y);
}
