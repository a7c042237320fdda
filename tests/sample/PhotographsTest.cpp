/*
 * Checks where PortraitCamera::Place puts the camera for a given pair of eyes, facing direction
 * and turn, and checks the PNG photographs in sample/photos. The camera cases run on numbers
 * alone, while the photograph tests read files found relative to the running executable and throw
 * when one cannot be opened. no-face.png serves as the picture of the empty scene: a photo counts
 * as having a sitter when its pixels differ from that one.
 */
#include "engine/graphics/Image.h"
#include "tools/scene/PortraitCamera.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(PortraitCamera, StandsLevelWithTheEyesAtTheDistanceAndLooksAtThem) {
    struct Case {
        PortraitCamera::Head head;
        float turn;
        Vec3 expectedPosition;
    };
    const Vec3 eyes(0.1f, 1.52f, -0.2f);
    // The directions are not of unit length on purpose of the check: {-3, 0, 0} must still give
    // 0.6 m, not 1.8 m. A turn of 90 takes +z to +x.
    const Case cases[] = {
        {{eyes, {0, 0, 1}}, 0, eyes + Vec3(0, 0, 0.6f)},
        // A bowed head is taken from eye height all the same.
        {{eyes, {0, -0.5f, 2}}, 0, eyes + Vec3(0, 0, 0.6f)},
        {{eyes, {-3, 0, 0}}, 0, eyes + Vec3(-0.6f, 0, 0)},
        // A face turned a quarter to +x, photographed from where it looked before: a profile.
        {{eyes, {1, 0, 0}}, -90, eyes + Vec3(0, 0, 0.6f)},
        {{eyes, {0, 0, 1}}, 90, eyes + Vec3(0.6f, 0, 0)},
    };
    for (const Case& test : cases) {
        const PortraitCamera::Placement placement = PortraitCamera::Place(test.head, test.turn);
        ExpectNear(placement.position, test.expectedPosition);
        // Cameras look along +z: the eyes lie on the axis, in the picture's middle row and column, 0.6 m ahead.
        ExpectNear(glm::inverse(placement.rotation) * (test.head.eyes - placement.position), Vec3(0, 0, 0.6f));
        ExpectNear(placement.rotation * engine::kUp, engine::kUp);
    }
}

TEST(PortraitCamera, RefusesAFaceThatLooksStraightUp) {
    EXPECT_THROW(PortraitCamera::Place({{0, 1.5f, 0}, {0, 1, 0}}), std::invalid_argument);
}

engine::Image Photograph(const std::string& name) {
    // canonical() resolves the link to the binary itself, so the path does not depend on the
    // working directory.
    const fs::path path = fs::canonical("/proc/self/exe").parent_path() / "../../sample/photos" / name;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("No photograph " + path.string());
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    return engine::DecodePng(bytes);
}

std::vector<std::uint8_t> CentrePixel(const engine::Image& image) {
    // Four bytes a pixel: in a 4 by 4 image the centre is pixel 2 * 4 + 2 = 10, at byte 40.
    const auto at = image.rgba.begin() + 4 * ((image.height / 2) * image.width + image.width / 2);
    return {at, at + 4};
}

TEST(Photographs, AreFivePortraitsAndSomeoneSitsForAllButTheBackdrop) {
    const engine::Image backdrop = Photograph("no-face.png");
    std::vector<std::vector<std::uint8_t>> centres;
    for (const char* name : {"front.png", "side.png", "front-b.png", "side-b.png", "no-face.png"}) {
        const engine::Image photo = Photograph(name);
        EXPECT_EQ(photo.width, PortraitCamera::kWidth) << name;
        EXPECT_EQ(photo.height, PortraitCamera::kHeight) << name;
        // no-face.png is in the list too and equals the backdrop, so five names leave four
        // centres.
        if (photo.rgba != backdrop.rgba)
            centres.push_back(CentrePixel(photo));
    }
    ASSERT_EQ(centres.size(), 4u);
    for (const auto& centre : centres)
        EXPECT_NE(centre, CentrePixel(backdrop));
    EXPECT_NE(Photograph("front.png").rgba, Photograph("front-b.png").rgba);
    EXPECT_NE(Photograph("side.png").rgba, Photograph("side-b.png").rgba);
}

} // namespace
