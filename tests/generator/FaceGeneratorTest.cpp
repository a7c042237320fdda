#include "tessil/api/assets.h"
#include "tessil/api/data.h"
#include "tessil/api/document.h"
#include "tessil/api/face.h"
#include "tessil/api/request.h"
#include "tessil/api/shaping.h"
#include "tessil/api/texture.h"
#include "tests/face/Pictures.h"
#include "tests/support/GraphicsTest.h"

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

class FaceGeneratorTest : public test::GraphicsTest {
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
    EXPECT_TRUE(Logged("face generation needs both photographs analysed"));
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

/// The sample package's archive, entered under `name` for as long as it lives.
class SampleArchive {
public:
    SampleArchive(const char* name, const char* file) : m_name(name) {
        const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
        const Bytes bytes = test::ReadBytes(build.parent_path() / "sample/package/streaming/corvanta/kolmar/ad" / file);
        const TessilHandle stream = AIO_Stream_NewWithData(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_TRUE(AModules_ResourceManager_AddArchive(name, stream, false)) << file;
        Object_UnRef(stream);
    }
    ~SampleArchive() { AModules_ResourceManager_RemoveArchive(m_name); }

private:
    const char* m_name;
};

int32_t StandardVertexCount(uint32_t dataType) {
    const TessilHandle mesh = AModules_ResourceManager_LoadStandardAvatarMeshData(dataType, 0);
    ADE_MeshInfo info{};
    ADE_MeshDataEntity_GetSubtractInfo(mesh, &info);
    Object_UnRef(mesh);
    return info.vertCount;
}

ADE_MeshDiffInfo DiffInfo(TessilHandle diff) {
    ADE_MeshDiffInfo info{};
    ADE_MeshDiffDataEntity_GetSubtractInfo(diff, &info);
    return info;
}

/// The final generation over the sample's archives, with the host's name hash: the control-vertex shaper that the fit
/// uses keys its offsets by it.
class FaceGenerationTest : public FaceGeneratorTest {
protected:
    FaceGenerationTest() {
        AvatarConfig_Initialize(
            nullptr, 0,
            [](const char* name) {
                uint32_t hash = 2166136261u;
                for (; *name; ++name)
                    hash = (hash ^ static_cast<uint8_t>(*name)) * 16777619u;
                return static_cast<int32_t>(hash);
            },
            1024, 1024);
    }

    /// Both photographs checked and analysed, then the final generation, into `primary`.
    void Generate(TessilHandle primary) {
        AModules_FaceTexGenerator_Prepare(generator, primary, nullptr);
        ASSERT_TRUE(InitialiseDetection(ModelFolder()));
        ASSERT_EQ(CheckFront(Photo("front.png")), 0);
        ASSERT_TRUE(AnalyseFront());
        ASSERT_EQ(CheckSide(Photo("side.png")), 0);
        ASSERT_TRUE(AnalyseSide());
        EXPECT_EQ(AModules_FaceTexGenerator_GetGenFaceMeshResp(generator, 8), nullptr) << "before the generation";
        ASSERT_TRUE(Succeeds(AsyncRequest_GenFinalFaceTexRequest(generator)));
    }

    /// The face that the generator puts into a document's own head texture, as a PNG file.
    Bytes Face() {
        const TessilHandle document = AModules_AvatarData_New();
        EXPECT_FALSE(AModules_FaceTexGenerator_TransferTextureToAvatarData(generator, document)) << "no head texture";
        const TessilHandle blank = ADE_TextureDataEntity_New();
        ADE_TextureDataEntity_SetWidth(blank, 1024);
        ADE_TextureDataEntity_SetHeight(blank, 1024);
        ADE_TextureDataEntity_SetFormat(blank, 4);
        ADE_TextureDataEntity_SetMipCount(blank, 1);
        const Bytes zeros(size_t{1024} * 1024 * 4, 0);
        const TessilChunk chunk = AIO_DataChunk_New(zeros.data(), static_cast<int32_t>(zeros.size()));
        ADE_TextureDataEntity_SetData(blank, chunk.handle);
        const TessilHandle family = AModules_AvatarData_GetTextureFamily(document);
        const TessilTextureInfo original =
            AModules_TextureFamily_LoadTextureWithDataEntity(family, TessilDocumentTexture_HeadOriginal, blank, true);
        Bytes face;
        if (original.texHandle != 0 && AModules_FaceTexGenerator_TransferTextureToAvatarData(generator, document)) {
            const TessilHandle saved = AModules_TextureSaver_SyncSave(original.texHandle, "face", true, 1, 0);
            const TessilChunk file = ADE_TextureDataEntity_GetData(saved);
            const uint8_t* bytes =
                AIO_Stream_ReadInPlace(AIO_DataChunk_GetMemoryStream(file.handle, false), file.length);
            if (bytes)
                face.assign(bytes, bytes + file.length);
            for (const TessilHandle object : {saved, file.handle})
                Object_UnRef(object);
        }
        for (const TessilHandle object : {document, family, blank, chunk.handle})
            Object_UnRef(object);
        return face;
    }

    /// An object of the library as its file.
    static Bytes Saved(TessilHandle object) {
        const TessilChunk chunk = AIO_Serialization_SaveToDataChunk(object, 0, 0, true);
        const uint8_t* bytes = AIO_Stream_ReadInPlace(AIO_DataChunk_GetMemoryStream(chunk.handle, false), chunk.length);
        Bytes file = bytes ? Bytes(bytes, bytes + chunk.length) : Bytes{};
        Object_UnRef(chunk.handle);
        return file;
    }

    const SampleArchive standard{"sa", "sa_agl3.bytes"};
    const SampleArchive generation{"gf", "gf_agl3.bytes"};
};

TEST_F(FaceGenerationTest, MakesTheHeadTheLashesAndTheFaceFromBothPhotographs) {
    const TessilHandle primary = ADE_AvatarPrimaryData_New();
    ASSERT_NO_FATAL_FAILURE(Generate(primary));
    const TessilHandle head = AModules_FaceTexGenerator_GetGenFaceMeshResp(generator, 8);
    const TessilHandle lashes = AModules_FaceTexGenerator_GetGenFaceMeshResp(generator, 9);
    const int32_t headCount = StandardVertexCount(8);
    ASSERT_GT(headCount, 0);
    EXPECT_EQ(DiffInfo(head).vertCount, headCount);
    EXPECT_EQ(DiffInfo(head).normalCount, headCount);
    EXPECT_EQ(DiffInfo(head).tangentCount, headCount);
    EXPECT_EQ(DiffInfo(lashes).vertCount, StandardVertexCount(15));
    EXPECT_EQ(AModules_FaceTexGenerator_GetGenFaceMeshResp(generator, 7), nullptr);
    // The eyes' size follows the lids, within a tenth of the standard's.
    const float eyeball = ADE_AvatarPrimaryData_GetFloat(primary, ADE_PrimaryField_EyeballScale, 0);
    EXPECT_GE(eyeball, 0.9f);
    EXPECT_LE(eyeball, 1.1f);
    EXPECT_GT(ADE_AvatarPrimaryData_GetFloat(primary, ADE_PrimaryField_PupilDist, 0), 0.04f);

    // The face fills the document's head texture: hardly a byte is left at zero.
    const Bytes file = Face();
    ASSERT_FALSE(file.empty());
    const tessil::RgbImage face = Unpng(file);
    ASSERT_EQ(face.width, 1024u);
    if (const char* folder = std::getenv("CORVANTA_TEST_PICTURES"))
        std::ofstream(fs::path(folder) / "generated-face.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const size_t black = static_cast<size_t>(std::ranges::count(face.bytes, 0));
    EXPECT_LT(black, face.bytes.size() / 100);

    for (const TessilHandle object : {primary, head, lashes})
        Object_UnRef(object);
}

TEST_F(FaceGenerationTest, TheSamePhotographsGiveTheSameAvatarByteForByteAndEachAskGivesANewDiff) {
    struct Made {
        Bytes head;
        Bytes lashes;
        Bytes face;
        Bytes primary;
    };
    const auto make = [&]() -> Made {
        const TessilHandle primary = ADE_AvatarPrimaryData_New();
        Generate(primary);
        if (HasFatalFailure()) {
            Object_UnRef(primary);
            return {};
        }
        const TessilHandle head = AModules_FaceTexGenerator_GetGenFaceMeshResp(generator, 8);
        const TessilHandle again = AModules_FaceTexGenerator_GetGenFaceMeshResp(generator, 8);
        const TessilHandle lashes = AModules_FaceTexGenerator_GetGenFaceMeshResp(generator, 9);
        // Each its own object, which the caller may change without touching the other.
        EXPECT_NE(again, head);
        EXPECT_EQ(Saved(again), Saved(head));
        Made made{Saved(head), Saved(lashes), Face(), Saved(primary)};
        for (const TessilHandle object : {primary, head, again, lashes})
            Object_UnRef(object);
        return made;
    };
    const Made first = make();
    ASSERT_FALSE(HasFatalFailure());
    // A new generator, as a second creation makes.
    Object_UnRef(std::exchange(generator, AModules_FaceTexGenerator_New()));
    const Made second = make();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_FALSE(first.head.empty());
    ASSERT_FALSE(first.lashes.empty());
    ASSERT_FALSE(first.face.empty());
    EXPECT_TRUE(first.head == second.head);
    EXPECT_TRUE(first.lashes == second.lashes);
    EXPECT_TRUE(first.face == second.face);
    // Pupil distance and eyeball scale.
    EXPECT_TRUE(first.primary == second.primary);
}

} // namespace
