#include "tessil/api/face.h"
#include "tessil/api/request.h"
#include "tests/face/Pictures.h"
#include "tests/support/EngineTest.h"

#include <png.h>

#include <algorithm>
#include <bit>

namespace {

namespace fs = std::filesystem;
using tessil::Bytes;

tessil::Bytes Png(const tessil::RgbImage& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, picture.bytes.data(), 0, nullptr);
    Bytes file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, picture.bytes.data(), 0, nullptr))
        throw std::runtime_error("cannot write a PNG file");
    file.resize(size);
    return file;
}

tessil::RgbImage Unpng(const Bytes& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        throw std::runtime_error("cannot read a PNG file");
    image.format = PNG_FORMAT_RGB;
    tessil::RgbImage picture{image.width, image.height, Bytes(PNG_IMAGE_SIZE(image))};
    png_image_finish_read(&image, nullptr, picture.bytes.data(), 0, nullptr);
    return picture;
}

std::string ModelFolder() {
    return (test::SamplePhoto("").parent_path().parent_path() / "package/streaming/corvanta/fd/").string();
}

int32_t IntAt(const Bytes& block, size_t at) {
    uint32_t value = 0;
    for (size_t byte = 0; byte < 4; ++byte)
        value |= uint32_t{block.at(at + byte)} << (8 * byte);
    return static_cast<int32_t>(value);
}

struct Point {
    float x;
    float y;
};
Point PointAt(const Bytes& block, size_t at) {
    return {std::bit_cast<float>(IntAt(block, at)), std::bit_cast<float>(IntAt(block, at + 4))};
}

std::vector<TessilHandle>& Finished() {
    static std::vector<TessilHandle> finished;
    return finished;
}

class FaceGeneratorTest : public test::EngineTest {
protected:
    FaceGeneratorTest() {
        Finished().clear();
        AsyncRequest_AsyncRequestBase_SetDefaultFinishCallback(
            [](TessilHandle request) { Finished().push_back(request); });
    }
    ~FaceGeneratorTest() override {
        Object_UnRef(generator);
        AModules_FaceTexGenerator_SetStillImages(nullptr, 0, nullptr, 0);
    }

    static Bytes Photo(const std::string& name) { return test::ReadBytes(test::SamplePhoto(name)); }

    void Give(const Bytes& front, const Bytes& side) {
        AModules_FaceTexGenerator_SetStillImages(front.data(), static_cast<int32_t>(front.size()), side.data(),
                                                 static_cast<int32_t>(side.size()));
    }
    int32_t CheckFront(const Bytes& photo) {
        Give(photo, {});
        AModules_FaceTexGenerator_SetFrontFaceImageData(generator);
        return AModules_FaceTexGenerator_GetLastDetectionErrorCode(generator);
    }
    int32_t CheckSide(const Bytes& photo) {
        Give({}, photo);
        AModules_FaceTexGenerator_SetSideFaceImageData(generator);
        return AModules_FaceTexGenerator_GetLastDetectionErrorCode(generator);
    }

    /// Runs frames until the request has reported its end, and takes over its handle.
    bool Succeeds(TessilHandle request) {
        EXPECT_NE(request, nullptr);
        // A freed request's address may come again.
        Finished().clear();
        EXPECT_TRUE(FramesUntil([&] { return std::ranges::count(Finished(), request) == 1; }));
        const bool succeeded = !AsyncRequest_AsyncRequestBase_HasError(request);
        Object_UnRef(request);
        return succeeded;
    }
    bool InitialiseDetection(const std::string& folder) {
        return Succeeds(AsyncRequest_InitializeDetectionRequest(generator, folder.c_str()));
    }
    bool AnalyseFront() {
        return Succeeds(AsyncRequest_FrontFaceAnalyseExRequest_New(
            generator, AModules_FaceTexGenerator_GetFrontFaceExReq(generator),
            AModules_FaceTexGenerator_GetFrontFaceResp(generator)));
    }
    bool AnalyseSide() {
        return Succeeds(
            AsyncRequest_SideFaceAnalyseExRequest_New(generator, AModules_FaceTexGenerator_GetSideFaceExReq(generator),
                                                      AModules_FaceTexGenerator_GetSideFaceResp(generator)));
    }
    static Bytes Read(TessilHandle block) {
        Bytes bytes(static_cast<size_t>(AModules_FaceTexGenerator_ReadBlock(block, nullptr, 0)));
        AModules_FaceTexGenerator_ReadBlock(block, bytes.data(), static_cast<int32_t>(bytes.size()));
        return bytes;
    }

    TessilHandle generator = AModules_FaceTexGenerator_New();
};

TEST_F(FaceGeneratorTest, ChecksEachPhotographWhenItIsTaken) {
    const Bytes front = Photo("front.png");
    const Bytes side = Photo("side.png");
    const Bytes noFace = Photo("no-face.png");
    EXPECT_EQ(CheckFront(front), 0);
    EXPECT_EQ(CheckFront(noFace), 100);
    EXPECT_EQ(CheckFront(Png(test::TwoOf(Unpng(front)))), 101);
    EXPECT_EQ(CheckFront({'n', 'o', 'n', 'e'}), 100);
    EXPECT_EQ(CheckSide(side), 0);
    EXPECT_EQ(CheckSide(front), 201);
    EXPECT_EQ(CheckSide(noFace), 202);
    EXPECT_EQ(CheckSide({}), 202);
}

TEST_F(FaceGeneratorTest, AnalysesWriteTheirBlocks) {
    EXPECT_FALSE(InitialiseDetection(package.path().string() + "/"));
    ASSERT_TRUE(InitialiseDetection(ModelFolder()));
    ASSERT_EQ(CheckFront(Photo("front.png")), 0);
    ASSERT_EQ(CheckSide(Photo("side.png")), 0);

    ASSERT_TRUE(AnalyseFront());
    EXPECT_EQ(AModules_FaceTexGenerator_GetLastDetectionErrorCode(generator), 0);
    const Bytes front = Read(AModules_FaceTexGenerator_GetFrontFaceResp(generator));
    ASSERT_EQ(front.size(), 4u + 200 * 8);
    ASSERT_EQ(IntAt(front, 0), 68);
    // The jaw runs from the picture's left to its right and the chin is its lowest point, as the portrait shows.
    std::vector<Point> points;
    for (size_t at = 0; at < 68; ++at)
        points.push_back(PointAt(front, 4 + at * 8));
    EXPECT_LT(points[0].x, points[8].x);
    EXPECT_LT(points[8].x, points[16].x);
    for (const Point& point : points) {
        EXPECT_GT(point.x, 0);
        EXPECT_LT(point.x, 720);
        EXPECT_LE(point.y, points[8].y);
    }
    EXPECT_TRUE(std::all_of(front.begin() + 4 + 68 * 8, front.end(), [](uint8_t byte) { return byte == 0; }));

    ASSERT_TRUE(AnalyseSide());
    EXPECT_EQ(AModules_FaceTexGenerator_GetLastDetectionErrorCode(generator), 0);
    const Bytes side = Read(AModules_FaceTexGenerator_GetSideFaceResp(generator));
    ASSERT_EQ(side.size(), 8u + 16 * 8);
    // The sitter looks towards the picture's left: the nose's tip is the profile's leftmost point, and the points
    // come from the top down.
    EXPECT_EQ(IntAt(side, 0), -1);
    ASSERT_EQ(IntAt(side, 4), 9);
    const Point tip = PointAt(side, 8 + 2 * 8);
    for (size_t at = 0; at < 9; ++at) {
        EXPECT_GE(PointAt(side, 8 + at * 8).x, tip.x) << at;
        if (at > 0) {
            EXPECT_GT(PointAt(side, 8 + at * 8).y, PointAt(side, at * 8).y) << at;
        }
    }
}

TEST_F(FaceGeneratorTest, RequestsFailWithoutWhatTheyNeed) {
    EXPECT_FALSE(AnalyseFront());
    EXPECT_FALSE(AnalyseSide());
    ASSERT_EQ(CheckFront(Photo("front.png")), 0);
    EXPECT_FALSE(AnalyseFront()) << "no detection set up";
    ASSERT_TRUE(InitialiseDetection(ModelFolder()));
    ASSERT_EQ(CheckSide(Photo("side.png")), 0);
    EXPECT_FALSE(AnalyseSide()) << "the front face not analysed";
    EXPECT_FALSE(Succeeds(AsyncRequest_GenFinalFaceTexRequest(generator)));
    EXPECT_TRUE(Logged("face generation needs the fitted head"));
    EXPECT_EQ(AModules_FaceTexGenerator_GetGenFaceMeshResp(generator, 8), nullptr);
}

TEST_F(FaceGeneratorTest, ARequestOutlivesTheGeneratorThatStartedIt) {
    ASSERT_TRUE(InitialiseDetection(ModelFolder()));
    ASSERT_EQ(CheckFront(Photo("front.png")), 0);
    TessilHandle request =
        AsyncRequest_FrontFaceAnalyseExRequest_New(generator, AModules_FaceTexGenerator_GetFrontFaceExReq(generator),
                                                   AModules_FaceTexGenerator_GetFrontFaceResp(generator));
    // The host's next photograph does not reach the analysis that has begun.
    Give(Photo("no-face.png"), {});
    Object_UnRef(std::exchange(generator, nullptr));
    EXPECT_TRUE(Succeeds(request));
    EXPECT_EQ(Object_GetLiveCount(), 0);
}

} // namespace
