#include "tessil/face/FaceFit.h"

#include "tessil/api/assets.h"
#include "tessil/io/Stream.h"
#include "tests/support/EngineTest.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace {

namespace fs = std::filesystem;
using tessil::FaceModel;
using tessil::PhotoCamera;
using Positions = std::vector<glm::vec3>;

/// Where the sample package keeps the standard avatar's and the face generation's archives.
fs::path SampleArchives() {
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build.parent_path() / "sample/package/streaming/corvanta/kolmar/ad";
}

void AddArchive(const char* name, const fs::path& file) {
    const std::string bytes = test::ReadFile(file);
    const auto stream = tessil::New<tessil::Stream>(tessil::Bytes(bytes.begin(), bytes.end()));
    ASSERT_TRUE(AModules_ResourceManager_AddArchive(name, stream.get(), false)) << file;
}

/// A photographer's camera 0.6 m in front of `target` (or beside it, looking along x), 36 degrees high, 720 x 960.
PhotoCamera Portrait(const glm::vec3& target, const glm::vec3& from) {
    PhotoCamera camera;
    camera.focal = 480 / std::tan(glm::radians(18.0f));
    camera.centre = {360, 480};
    camera.view = glm::lookAt(target + 0.6f * glm::normalize(from), target, {0, 1, 0});
    return camera;
}

class FaceFitTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        AddArchive("sa", SampleArchives() / "sa_agl3.bytes");
        AddArchive("gf", SampleArchives() / "gf_agl3.bytes");
        s_model = FaceModel::Load();
    }
    static void TearDownTestSuite() {
        AModules_ResourceManager_RemoveArchive("sa");
        AModules_ResourceManager_RemoveArchive("gf");
    }

    static const Positions& Rest() { return s_model.head.channels.vertices; }
    static glm::vec3 At(const Positions& head, int32_t vertex) { return head[static_cast<size_t>(vertex)]; }
    static glm::vec3 EyesCentre(const Positions& head) {
        glm::vec3 sum(0.0f);
        for (int i = 36; i < 48; ++i)
            sum += At(head, s_model.points[i]);
        return sum / 12.0f;
    }

    /// What photographs of `head` through the two cameras show.
    static tessil::FrontResult FrontOf(const Positions& head, const PhotoCamera& camera) {
        tessil::FrontResult front{.code = tessil::DetectionCode::Ok, .width = 720, .height = 960};
        for (size_t i = 0; i < front.points.size(); ++i)
            front.points[i] = camera.Project(At(head, s_model.points[i]));
        return front;
    }
    static tessil::SideResult SideOf(const Positions& head, const PhotoCamera& camera) {
        tessil::SideResult side{.code = tessil::DetectionCode::Ok, .width = 720, .height = 960, .facing = 1};
        for (size_t j = 0; j < side.points.size(); ++j)
            side.points[j] = camera.Project(At(head, s_model.profile[j]));
        return side;
    }

    static inline FaceModel s_model;
};

TEST_F(FaceFitTest, TheStandardHeadsPointsLieWhereAFaceHasThem) {
    ASSERT_FALSE(s_model.shapes.shapes.empty());
    ASSERT_FALSE(s_model.seam.empty());
    EXPECT_EQ(s_model.standardFace.shape.mipCount, 1u);
    EXPECT_EQ(s_model.standardFace.bytes.size(),
              4u * s_model.standardFace.shape.width * s_model.standardFace.shape.height);

    const PhotoCamera camera = Portrait(EyesCentre(Rest()), {0, 0, 1});
    const auto seen = [&](int i) { return camera.Project(At(Rest(), s_model.points[i])); };
    // The picture's left eye from its outer corner, the nose from the top, the mouth's corners, the chin.
    EXPECT_LT(seen(36).x, seen(39).x);
    EXPECT_LT(seen(39).x, seen(27).x);
    EXPECT_LT(seen(27).x, seen(42).x);
    EXPECT_LT(seen(42).x, seen(45).x);
    EXPECT_LT(seen(19).y, seen(37).y);
    EXPECT_LT(seen(27).y, seen(30).y);
    EXPECT_LT(seen(30).y, seen(33).y);
    EXPECT_LT(seen(33).y, seen(51).y);
    EXPECT_LT(seen(51).y, seen(57).y);
    EXPECT_LT(seen(57).y, seen(8).y);
    EXPECT_LT(seen(0).x, seen(48).x);
    EXPECT_LT(seen(54).x, seen(16).x);
    // The profile from the top down.
    for (size_t j = 1; j < s_model.profile.size(); ++j)
        EXPECT_GT(At(Rest(), s_model.profile[j - 1]).y, At(Rest(), s_model.profile[j]).y) << j;
}

TEST_F(FaceFitTest, RecoversAHeadMadeOfFaceShapesAndABump) {
    // A few shapes that leave the eyes alone, which the build keeps where the standard head has them.
    Positions person = Rest();
    int chosen = 0;
    for (const tessil::MeshBlendShape& shape : s_model.shapes.shapes) {
        bool movesEyes = false;
        for (const int32_t v : shape.indices)
            movesEyes |= std::ranges::find(s_model.points.begin() + 36, s_model.points.begin() + 48, v) !=
                         s_model.points.begin() + 48;
        if (movesEyes || shape.indices.empty())
            continue;
        for (size_t i = 0; i < shape.indices.size(); ++i)
            person[static_cast<size_t>(shape.indices[i])] += shape.deltaPositions[i];
        if (++chosen == 3)
            break;
    }
    ASSERT_EQ(chosen, 3);
    // A broader nose that stands out further.
    const glm::vec3 noseTip = At(Rest(), s_model.points[30]);
    for (size_t v = 0; v < person.size(); ++v) {
        const float d = glm::distance(Rest()[v], noseTip);
        const float bump = std::exp(-d * d / (2 * 0.012f * 0.012f));
        const glm::vec3 p = Rest()[v];
        person[v] += bump * glm::vec3(0.3f * (p.x - noseTip.x), 0, 0.004f);
    }

    const glm::vec3 eyes = EyesCentre(Rest());
    const PhotoCamera front = Portrait(eyes + glm::vec3(0.01f, -0.005f, 0), {0.05f, 0.02f, 1});
    const PhotoCamera side = Portrait(eyes, {-1, 0, 0});
    const tessil::FittedHead fitted = FitHead(s_model, FrontOf(person, front), SideOf(person, side));
    const Positions& result = fitted.head.channels.vertices;
    ASSERT_EQ(result.size(), Rest().size());
    ASSERT_EQ(fitted.head.channels.normals.size(), Rest().size());
    EXPECT_EQ(fitted.lashes.channels.vertices.size(), s_model.lashes.vertexCount());

    // Where the person differs from the standard head, the fit is far nearer the person.
    double fittedError = 0;
    double standardError = 0;
    for (size_t v = 0; v < person.size(); ++v) {
        if (glm::distance(Rest()[v], person[v]) > 0.001f) {
            fittedError += glm::distance(result[v], person[v]);
            standardError += glm::distance(Rest()[v], person[v]);
        }
    }
    EXPECT_LT(fittedError, 0.5 * standardError);
    for (size_t j = 0; j < s_model.profile.size(); ++j)
        EXPECT_NEAR(At(result, s_model.profile[j]).z, At(person, s_model.profile[j]).z, 0.0015) << j;

    for (const int32_t v : s_model.seam)
        EXPECT_EQ(At(result, v), At(Rest(), v));

    // The cameras were found again: both see the fitted points where the photographs show them.
    const glm::vec3 place = glm::inverse(front.view)[3];
    EXPECT_LT(glm::distance(glm::vec3(glm::inverse(fitted.front.view)[3]), place), 0.02f);
    for (int i = 17; i < 68; ++i) {
        const tessil::FacePoint a = fitted.front.Project(At(result, s_model.points[i]));
        const tessil::FacePoint b = front.Project(At(person, s_model.points[i]));
        EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 2.0f) << i;
    }

    // Deterministic.
    const tessil::FittedHead again = FitHead(s_model, FrontOf(person, front), SideOf(person, side));
    EXPECT_EQ(again.head.channels.vertices, result);
    EXPECT_EQ(again.head.channels.normals, fitted.head.channels.normals);
    EXPECT_EQ(again.lashes.channels.vertices, fitted.lashes.channels.vertices);
}

} // namespace
