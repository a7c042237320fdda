#include "tessil/face/FaceFit.h"

#include "engine/base/NameHash.h"
#include "engine/graphics/Camera.h"
#include "engine/scene/Node.h"
#include "tessil/api/assets.h"
#include "tessil/api/shaping.h"
#include "tessil/data/PrimaryData.h"
#include "tessil/face/Backdrop.h"
#include "tessil/io/Stream.h"
#include "tests/face/Pictures.h"
#include "tests/support/EngineTest.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using tessil::FaceModel;
using tessil::PhotoCamera;
using tessil::ProfilePoint;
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

/// The module's own camera at `place` looking at `target`, 36 degrees high, 720 x 960: the photographs are the
/// renderer's pictures, and the fit must see the head as the renderer draws it, its right on the picture's left.
PhotoCamera Camera(const glm::vec3& place, const glm::vec3& target) {
    const engine::Handle<engine::Camera> renderer =
        engine::Node::Create("Photographer")->AddComponent<engine::Camera>();
    renderer->node()->setPosition(place);
    renderer->node()->LookAt(target);
    PhotoCamera camera;
    camera.focal = 480 / std::tan(glm::radians(18.0f));
    camera.centre = {360, 480};
    camera.view = renderer->worldToCameraMatrix();
    engine::DestroyImmediate(renderer->node());
    return camera;
}

/// A photographer's camera 0.6 m in front of `target`.
PhotoCamera Portrait(const glm::vec3& target, const glm::vec3& from) {
    return Camera(target + 0.6f * glm::normalize(from), target);
}

/// The side photograph's camera, when the sitter turns about the upright through `eyes` after `front` took her: it
/// looks level along x, at the same distance from `eyes`, and sees them as far across the picture as `front` does and
/// `lids` as high. It sees the face towards the picture's right (`facing` 1), and with it her right cheek, or left
/// (-1).
PhotoCamera Beside(const PhotoCamera& front, const glm::vec3& eyes, const glm::vec3& lids, int facing = 1) {
    const glm::vec3 seen = front.view * glm::vec4(eyes, 1.0f);
    const glm::vec3 seenLids = front.view * glm::vec4(lids, 1.0f);
    const auto f = static_cast<float>(facing);
    const glm::vec3 place(eyes.x - f * seen.z, lids.y - seenLids.y * seen.z / seenLids.z, eyes.z - f * seen.x);
    return Camera(place, place - glm::vec3(f, 0, 0));
}

/// Which pixels of a picture of `width` x `height` show the mesh through `camera`, row by row from the top.
std::vector<uint8_t> Covered(const tessil::Mesh& mesh, const Positions& positions, const PhotoCamera& camera,
                             uint32_t width, uint32_t height) {
    std::vector<glm::vec2> seen;
    for (const glm::vec3& p : positions) {
        const tessil::FacePoint at = camera.Project(p);
        seen.emplace_back(at.x, at.y);
    }
    // What the mesh covers, pixel by pixel.
    std::vector<uint8_t> covered(size_t{width} * height, 0);
    const auto cross = [](glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; };
    for (const std::vector<int32_t>& triangles : mesh.subMeshes) {
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const glm::vec2 a = seen[static_cast<size_t>(triangles[t])];
            const glm::vec2 b = seen[static_cast<size_t>(triangles[t + 1])];
            const glm::vec2 c = seen[static_cast<size_t>(triangles[t + 2])];
            const float area = cross(b - a, c - a);
            if (area == 0)
                continue;
            const glm::vec2 low = glm::max(glm::min(glm::min(a, b), c), glm::vec2(0.0f));
            const glm::vec2 high = glm::min(glm::max(glm::max(a, b), c), glm::vec2(width - 1, height - 1));
            if (low.x > high.x || low.y > high.y)
                continue; // outside the picture
            for (auto y = static_cast<uint32_t>(low.y); y <= static_cast<uint32_t>(high.y); ++y) {
                for (auto x = static_cast<uint32_t>(low.x); x <= static_cast<uint32_t>(high.x); ++x) {
                    const glm::vec2 p(x + 0.5f, y + 0.5f);
                    const float u = cross(b - p, c - p) / area;
                    const float v = cross(c - p, a - p) / area;
                    if (u >= 0 && v >= 0 && u + v <= 1)
                        covered[size_t{y} * width + x] = 1;
                }
            }
        }
    }
    return covered;
}

/// The pixels on the outline of what `camera` sees of the mesh in a picture of `width` x `height`.
std::vector<glm::vec2> Outline(const tessil::Mesh& mesh, const Positions& positions, const PhotoCamera& camera,
                               uint32_t width, uint32_t height) {
    const std::vector<uint8_t> covered = Covered(mesh, positions, camera, width, height);
    std::vector<glm::vec2> edge;
    for (uint32_t y = 1; y + 1 < height; ++y) {
        for (uint32_t x = 1; x + 1 < width; ++x) {
            const size_t i = size_t{y} * width + x;
            if (covered[i] && !(covered[i - 1] && covered[i + 1] && covered[i - width] && covered[i + width]))
                edge.emplace_back(x + 0.5f, y + 0.5f);
        }
    }
    return edge;
}

/// The pixel of `outline` nearest `p`.
glm::vec2 NearestOf(std::span<const glm::vec2> outline, tessil::FacePoint p) {
    glm::vec2 best = outline.front();
    for (const glm::vec2& e : outline) {
        if (glm::distance(e, glm::vec2(p.x, p.y)) < glm::distance(best, glm::vec2(p.x, p.y)))
            best = e;
    }
    return best;
}

class FaceFitTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The control-vertex shaper keys its offsets by the module's name hash.
        AvatarConfig_Initialize(
            nullptr, 0, [](const char* name) { return engine::NameHash(name); }, 1024, 1024);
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
    /// The profile is read from the silhouette: its points lie on the outline, nearest the named vertices, and are
    /// given as the analysis gives them, by the column and row of their pixel.
    static tessil::SideResult SideOf(const Positions& head, const PhotoCamera& camera, int32_t facing = 1) {
        tessil::SideResult side{.code = tessil::DetectionCode::Ok, .width = 720, .height = 960, .facing = facing};
        const std::vector<glm::vec2> outline = Outline(s_model.head, head, camera, side.width, side.height);
        for (size_t j = 0; j < side.points.size(); ++j) {
            const glm::vec2 on = NearestOf(outline, camera.Project(At(head, s_model.profile[j])));
            side.points[j] = {std::floor(on.x), std::floor(on.y)};
        }
        // The outline is each row's covered column furthest towards the way the face looks.
        const std::vector<uint8_t> covered = Covered(s_model.head, head, camera, side.width, side.height);
        side.outline.assign(side.height, -1);
        for (uint32_t y = 0; y < side.height; ++y) {
            for (uint32_t x = 0; x < side.width; ++x) {
                if (covered[size_t{y} * side.width + x] && (side.outline[y] < 0 || facing > 0))
                    side.outline[y] = static_cast<int32_t>(x);
            }
        }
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
    // Each pair: the first lies left of (x) or above (y) the second.
    constexpr std::array<std::tuple<int, int, char>, 12> kOrder{{{36, 39, 'x'},
                                                                 {39, 27, 'x'},
                                                                 {27, 42, 'x'},
                                                                 {42, 45, 'x'},
                                                                 {19, 37, 'y'},
                                                                 {27, 30, 'y'},
                                                                 {30, 33, 'y'},
                                                                 {33, 51, 'y'},
                                                                 {51, 57, 'y'},
                                                                 {57, 8, 'y'},
                                                                 {0, 48, 'x'},
                                                                 {54, 16, 'x'}}};
    for (const auto& [first, second, axis] : kOrder) {
        const auto a = seen(first);
        const auto b = seen(second);
        EXPECT_LT(axis == 'x' ? a.x : a.y, axis == 'x' ? b.x : b.y) << first << " before " << second;
    }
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

    const glm::vec3 eyes = s_model.eyes;
    // A photographer stands in front of the face with the camera held a little high and tilted down, aimed not quite
    // at the eyes. The fit tilts its camera about the face, far from the head's origin, and keeps the distance.
    const PhotoCamera front = Portrait(eyes + glm::vec3(0.01f, -0.005f, 0), {0, 0.07f, 1});
    const PhotoCamera side = Beside(front, eyes, EyesCentre(Rest()));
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

TEST_F(FaceFitTest, AFeatureOfOneSideIsFittedOnThatSide) {
    // The face's right jaw, which a photograph shows on its left, 5 mm wider; the left one as it was. The sitter faces
    // the picture's left in profile, as the stand-ins do, showing her left cheek.
    const glm::vec3 right = At(Rest(), s_model.points[4]);
    const glm::vec3 left = At(Rest(), s_model.points[12]);
    ASSERT_GT(right.x, 0.03f);
    ASSERT_LT(left.x, -0.03f);
    Positions person = Rest();
    for (size_t v = 0; v < person.size(); ++v) {
        const float d = glm::distance(Rest()[v], right);
        person[v].x += 0.005f * std::exp(-d * d / (2 * 0.015f * 0.015f));
    }
    const PhotoCamera front = Portrait(s_model.eyes, {0, 0, 1});
    const PhotoCamera side = Beside(front, s_model.eyes, EyesCentre(Rest()), -1);
    const tessil::FittedHead fitted = FitHead(s_model, FrontOf(person, front), SideOf(person, side, -1));
    const auto widened = [&](const glm::vec3& at) {
        double sum = 0;
        int count = 0;
        for (size_t v = 0; v < person.size(); ++v) {
            if (glm::distance(Rest()[v], at) < 0.01f) {
                sum += (fitted.head.channels.vertices[v].x - Rest()[v].x) * (at.x > 0 ? 1 : -1);
                ++count;
            }
        }
        return sum / count;
    };
    std::printf("the jaw widened by %.2f mm on the right and %.2f mm on the left\n", 1000 * widened(right),
                1000 * widened(left));
    // Face shapes of both sides take a part of it, so the left follows a little.
    EXPECT_GT(widened(right), 0.002);
    EXPECT_GT(widened(right), 2 * widened(left));

    // The fitted cameras see the face as the photographs do: the right on the front picture's left, and the left
    // cheek from the side.
    EXPECT_LT(fitted.front.Project(right).x, fitted.front.Project(left).x);
    EXPECT_LT(glm::vec3(glm::inverse(fitted.side.view)[3]).x, left.x);
}

TEST_F(FaceFitTest, ReadsTheProfilesDepthsAgainstTheEyesAndNotAgainstTheBrow) {
    // A brow that stands out further than any face shape takes it, over the nose's root.
    const glm::vec3 brow = At(Rest(), s_model.profile[static_cast<size_t>(ProfilePoint::Forehead)]);
    Positions person = Rest();
    for (size_t v = 0; v < person.size(); ++v) {
        const float d = glm::distance(Rest()[v], brow);
        person[v].z += 0.005f * std::exp(-d * d / (2 * 0.015f * 0.015f));
    }
    const PhotoCamera front = Portrait(s_model.eyes, {0, 0, 1});
    const PhotoCamera side = Beside(front, s_model.eyes, EyesCentre(Rest()));
    const tessil::FittedHead fitted = FitHead(s_model, FrontOf(person, front), SideOf(person, side));
    // The side camera is found again: it sees the eyes, and the nose and chin below the brow, where it saw them.
    for (const int32_t v : {-1, s_model.profile[static_cast<size_t>(ProfilePoint::NoseTip)],
                            s_model.profile[static_cast<size_t>(ProfilePoint::ChinFront)]}) {
        const glm::vec3 p = v < 0 ? s_model.eyes : At(person, v);
        const tessil::FacePoint a = fitted.side.Project(p);
        const tessil::FacePoint b = side.Project(p);
        EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 0.5f) << v;
    }
    for (const ProfilePoint point : {ProfilePoint::NoseTip, ProfilePoint::UpperLip, ProfilePoint::ChinFront}) {
        const int32_t v = s_model.profile[static_cast<size_t>(point)];
        EXPECT_NEAR(At(fitted.head.channels.vertices, v).z, At(person, v).z, 0.001) << static_cast<int>(point);
    }
}

TEST_F(FaceFitTest, TakesTheChinsHeightFromTheProfileAndNotFromTheJawsLowPoint) {
    // A chin 4 mm shorter and narrower than the standard head's. The landmark model may put the front's point at
    // the chin some pixels below its edge, in the shade under it; the profile shows the edge.
    const glm::vec3 chin = At(Rest(), s_model.profile[static_cast<size_t>(ProfilePoint::ChinBottom)]);
    Positions person = Rest();
    for (size_t v = 0; v < person.size(); ++v) {
        const glm::vec3 d = Rest()[v] - chin;
        const float near = std::exp(-glm::dot(d, d) / (2 * 0.02f * 0.02f));
        person[v].y += 0.004f * near;
        person[v].x -= 0.003f * near * std::clamp(d.x / 0.02f, -1.0f, 1.0f);
    }
    const PhotoCamera front = Portrait(s_model.eyes, {0, 0, 1});
    const PhotoCamera side = Beside(front, s_model.eyes, EyesCentre(Rest()));
    tessil::FrontResult photographed = FrontOf(person, front);
    photographed.points[8].y += 8;
    const tessil::FittedHead fitted = FitHead(s_model, photographed, SideOf(person, side));
    const Positions& head = fitted.head.channels.vertices;
    const auto chinBottom = s_model.profile[static_cast<size_t>(ProfilePoint::ChinBottom)];
    const auto chinFront = s_model.profile[static_cast<size_t>(ProfilePoint::ChinFront)];
    std::printf("chin bottom %.2f mm above the standard head's, the sitter's %.2f\n",
                1000 * (At(head, chinBottom).y - chin.y), 1000 * (At(person, chinBottom).y - chin.y));
    EXPECT_NEAR(At(head, chinBottom).y, At(person, chinBottom).y, 0.0012);
    // The chin's front keeps its depth.
    EXPECT_NEAR(At(head, chinFront).z, At(person, chinFront).z, 0.0015);
}

TEST_F(FaceFitTest, KeepsTheBrowsAsHighAboveTheEyesAsThePhotographShowsThem) {
    // A face whose mouth and chin lie 6 mm lower than the standard head's, its eyes and brows where the standard
    // head has them. Seen from wherever places the standard head's features best on average, the eyes would be
    // fitted above where the build keeps them and taken back down, and the brows left too high above them.
    const glm::vec3 mouth = At(Rest(), s_model.points[62]);
    Positions person = Rest();
    for (size_t v = 0; v < person.size(); ++v) {
        const float d = glm::distance(Rest()[v], mouth);
        person[v].y -= 0.006f * std::exp(-d * d / (2 * 0.025f * 0.025f));
    }
    const PhotoCamera front = Portrait(s_model.eyes, {0, 0, 1});
    const PhotoCamera side = Beside(front, s_model.eyes, EyesCentre(Rest()));
    const tessil::FittedHead fitted = FitHead(s_model, FrontOf(person, front), SideOf(person, side));
    const auto browOverEyes = [&](const Positions& head) {
        float brow = 0;
        for (int i = 17; i < 27; ++i)
            brow += At(head, s_model.points[i]).y / 10;
        return brow - EyesCentre(head).y;
    };
    const float want = browOverEyes(person);
    const float got = browOverEyes(fitted.head.channels.vertices);
    std::printf("the brows lie %.2f mm above the eyes, the person's %.2f mm\n", 1000 * got, 1000 * want);
    EXPECT_NEAR(got, want, 0.0005);
    // The fitted camera sees the eyes where the photograph does.
    const tessil::FacePoint a = fitted.front.Project(EyesCentre(Rest()));
    const tessil::FacePoint b = front.Project(EyesCentre(person));
    EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 1.0f);
}

TEST_F(FaceFitTest, TakesTheProfileFromTheOutlinesEdgeWhicheverWayTheFaceLooks) {
    // The standard head itself, whose profile the fit has no reason to move. The analysis gives each row's last pixel
    // of the face, whose outer side is the outline, and a pixel's centre lies half a pixel into it: read as the
    // pixel's corner, the outline of a face looking right would lie a pixel (0.4 mm) further back than one looking
    // left.
    const PhotoCamera front = Portrait(s_model.eyes, {0, 0, 1});
    std::array<double, 2> moved{};
    for (const int facing : {1, -1}) {
        const PhotoCamera side = Beside(front, s_model.eyes, EyesCentre(Rest()), facing);
        const tessil::FittedHead fitted = FitHead(s_model, FrontOf(Rest(), front), SideOf(Rest(), side, facing));
        double& sum = moved[facing > 0 ? 0 : 1];
        for (const int32_t v : s_model.profile)
            sum += (At(fitted.head.channels.vertices, v).z - At(Rest(), v).z) /
                   static_cast<double>(s_model.profile.size());
        std::printf("facing %+d: the profile moved %+.3f mm in depth on average\n", facing, 1000 * sum);
        EXPECT_LT(std::abs(sum), 0.00025) << facing;
    }
    EXPECT_LT(std::abs(moved[0] - moved[1]), 0.0001);
}

TEST_F(FaceFitTest, FollowsTheNosesBridgeBetweenTheNasionAndTheTip) {
    // A flat bridge: halfway down the nose it lies 3 mm behind the standard head's, which no face shape takes back.
    const glm::vec3 nasion = At(Rest(), s_model.profile[static_cast<size_t>(ProfilePoint::Nasion)]);
    const glm::vec3 tip = At(Rest(), s_model.profile[static_cast<size_t>(ProfilePoint::NoseTip)]);
    const float middle = 0.5f * (nasion.y + tip.y);
    Positions person = Rest();
    for (glm::vec3& p : person) {
        const float across = p.x / 0.012f;
        const float down = (p.y - middle) / (0.3f * (nasion.y - tip.y));
        if (p.z > tip.z - 0.03f)
            p.z -= 0.003f * std::exp(-0.5f * (across * across + down * down));
    }
    const PhotoCamera front = Portrait(s_model.eyes, {0, 0, 1});
    const PhotoCamera side = Beside(front, s_model.eyes, EyesCentre(Rest()));
    const tessil::FittedHead fitted = FitHead(s_model, FrontOf(person, front), SideOf(person, side));
    // Seen from the side, the fitted bridge runs where the person's does in every row between the two points.
    const std::vector<int32_t> want = SideOf(person, side).outline;
    const std::vector<int32_t> got = SideOf(fitted.head.channels.vertices, side).outline;
    const auto row = [&](const glm::vec3& p) { return static_cast<size_t>(side.Project(p).y); };
    int worst = 0;
    for (size_t y = row(nasion) + 1; y < row(tip); ++y)
        worst = std::max(worst, std::abs(got[y] - want[y]));
    std::printf("the bridge lies at most %d pixels from the person's\n", worst);
    EXPECT_LE(worst, 2);
}

TEST_F(FaceFitTest, FollowsTheForeheadAboveTheBrow) {
    // A forehead that slopes back: 4 mm behind the standard head's a few centimetres above the brow, and as it was at
    // the nasion. Held at its one point, the fit left the forehead over it as the face shapes had it and raised a knob
    // round that point.
    const glm::vec3 brow = At(Rest(), s_model.profile[static_cast<size_t>(ProfilePoint::Forehead)]);
    const glm::vec3 nasion = At(Rest(), s_model.profile[static_cast<size_t>(ProfilePoint::Nasion)]);
    Positions person = Rest();
    for (glm::vec3& p : person) {
        const float across = p.x / 0.04f;
        const float up = (p.y - brow.y - 0.02f) / 0.025f;
        const float front = std::clamp((p.z - brow.z + 0.05f) / 0.03f, 0.0f, 1.0f);
        if (p.y > nasion.y)
            p.z -= 0.004f * front * std::exp(-0.5f * (across * across + up * up));
    }
    const PhotoCamera front = Portrait(s_model.eyes, {0, 0, 1});
    for (const int facing : {1, -1}) {
        const PhotoCamera side = Beside(front, s_model.eyes, EyesCentre(Rest()), facing);
        const tessil::SideResult photo = SideOf(person, side, facing);
        const tessil::FittedHead fitted = FitHead(s_model, FrontOf(person, front), photo);
        const std::vector<int32_t> got = SideOf(fitted.head.channels.vertices, side, facing).outline;
        const std::vector<int32_t> standard = SideOf(Rest(), side, facing).outline;
        const auto row = [&](const glm::vec3& p) { return static_cast<size_t>(side.Project(p).y); };
        // From a third of a face height above the brow's point down to the nasion.
        const size_t first =
            row(brow) -
            static_cast<size_t>(0.33f * (side.Project(At(Rest(), s_model.profile.back())).y - side.Project(nasion).y));
        int worst = 0;
        int farthest = 0;
        for (size_t y = first; y < row(nasion); ++y) {
            worst = std::max(worst, std::abs(got[y] - photo.outline[y]));
            farthest = std::max(farthest, std::abs(standard[y] - photo.outline[y]));
        }
        std::printf("facing %+d: the forehead lies at most %d pixels from the person's, the standard head's %d\n",
                    facing, worst, farthest);
        ASSERT_GE(farthest, 8);
        EXPECT_LE(worst, 2) << facing;
    }
}

TEST_F(FaceFitTest, HoldsTheBrowsTurnWhereverThePhotographHasIt) {
    // The analysis reads the forehead's point where the brow turns furthest forward, which need not be where the
    // head's named vertex lies, nor anywhere near one of the middle's vertices. Whichever row it is read in, a profile
    // that is the standard head's own stays as it is: held there, the named vertex, high up the forehead, was brought
    // to the brow's depth and stood out as a knob.
    const glm::vec3 nasion = At(Rest(), s_model.profile[static_cast<size_t>(ProfilePoint::Nasion)]);
    const glm::vec3 named = At(Rest(), s_model.profile[static_cast<size_t>(ProfilePoint::Forehead)]);
    const PhotoCamera front = Portrait(s_model.eyes, {0, 0, 1});
    const PhotoCamera side = Beside(front, s_model.eyes, EyesCentre(Rest()), -1);
    const tessil::SideResult standard = SideOf(Rest(), side, -1);
    const auto row = [&](const glm::vec3& p) { return static_cast<int>(side.Project(p).y); };
    int worst = 0;
    for (int y = row(named) + 4; y < row(nasion) - 4; y += 5) {
        tessil::SideResult photo = standard;
        photo.points[static_cast<size_t>(ProfilePoint::Forehead)] = {static_cast<float>(photo.outline[y]),
                                                                     static_cast<float>(y)};
        const std::vector<int32_t> got =
            SideOf(FitHead(s_model, FrontOf(Rest(), front), photo).head.channels.vertices, side, -1).outline;
        for (int r = row(named) - 20; r < row(nasion); ++r)
            worst = std::max(worst, std::abs(got[r] - standard.outline[r]));
    }
    std::printf("the forehead moved at most %d pixels\n", worst);
    EXPECT_LE(worst, 2);
}

/// `rest` with one region's control vertex moved by `delta`, its neighbours within `reach` following, as the module's
/// shaper bakes it.
Positions Reshaped(const FaceModel& model, const std::string& region, uint32_t vertex, glm::vec3 delta, float reach) {
    const auto found = std::ranges::find(model.regions.regions, region, &tessil::ControlVertexRegion::name);
    EXPECT_NE(found, model.regions.regions.end()) << region;
    const auto index = static_cast<uint32_t>(found - model.regions.regions.begin());
    const auto regions = tessil::New<tessil::DataObject<tessil::ControlVertexRegions>>(model.regions);
    const auto mesh = tessil::New<tessil::DataObject<tessil::Mesh>>(model.head);
    const auto parameters = tessil::New<tessil::DataObject<tessil::ParameterTable>>();
    const auto current = tessil::New<tessil::DataObject<tessil::MeshDiff>>(
        tessil::MeshDiff{model.head.code, {.vertices = model.head.channels.vertices}});
    const auto baked = tessil::New<tessil::DataObject<tessil::MeshDiff>>();
    const TessilHandle shaper = AModules_ControlVertexShape_New();
    EXPECT_TRUE(AModules_ControlVertexShape_Initialize(shaper, regions.get(), mesh.get(), parameters.get()));
    EXPECT_TRUE(
        AModules_ControlVertexShape_AdjustParamWithMoveControlVertex(shaper, index, vertex, &delta.x, reach, 1));
    EXPECT_TRUE(AModules_ControlVertexShape_BakeAndAccumMesh(shaper, baked.get(), current.get()));
    Object_UnRef(shaper);
    return baked->value().channels.vertices;
}

TEST_F(FaceFitTest, FollowsAProfileThatOnlyAControlVertexRegionMakes) {
    // The lower bridge of the nose raised, which no face shape does alone.
    const Positions person = Reshaped(s_model, "nose_bridge_", 5, {0, 0, 0.003f}, 0.012f);
    const PhotoCamera front = Portrait(s_model.eyes, {0, 0, 1});
    const PhotoCamera side = Beside(front, s_model.eyes, EyesCentre(Rest()));
    const auto error = [&](const FaceModel& model) {
        const tessil::FittedHead fitted = FitHead(model, FrontOf(person, front), SideOf(person, side));
        double sum = 0;
        for (size_t v = 0; v < person.size(); ++v) {
            if (glm::distance(Rest()[v], person[v]) > 0.0003f)
                sum += glm::distance(fitted.head.channels.vertices[v], person[v]);
        }
        return sum;
    };
    double standard = 0;
    for (size_t v = 0; v < person.size(); ++v) {
        if (glm::distance(Rest()[v], person[v]) > 0.0003f)
            standard += glm::distance(Rest()[v], person[v]);
    }
    ASSERT_GT(standard, 0);
    FaceModel withoutRegions = s_model;
    withoutRegions.regions = {};
    const double withRegions = error(s_model);
    const double shapesOnly = error(withoutRegions);
    std::printf("over the bridge: standard head %.4f, fitted %.4f, without the regions %.4f\n", standard, withRegions,
                shapesOnly);
    EXPECT_LT(withRegions, 0.55 * standard);
    EXPECT_LT(withRegions, 0.85 * shapesOnly);
}

/// The photograph with `head`'s vertices (dim), the photograph's points (green) and the fitted ones (red) on it.
tessil::RgbImage Overlay(tessil::RgbImage photo, const Positions& head, const PhotoCamera& camera,
                         std::span<const tessil::FacePoint> found, std::span<const tessil::FacePoint> fitted) {
    const auto mark = [&](tessil::FacePoint p, std::array<uint8_t, 3> colour, int reach) {
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const int x = static_cast<int>(p.x) + dx;
                const int y = static_cast<int>(p.y) + dy;
                if (x >= 0 && y >= 0 && x < static_cast<int>(photo.width) && y < static_cast<int>(photo.height))
                    std::ranges::copy(colour, &photo.bytes[(static_cast<size_t>(y) * photo.width + x) * 3]);
            }
        }
    };
    for (size_t v = 0; v < head.size(); v += 3)
        mark(camera.Project(head[v]), {90, 90, 160}, 0);
    for (const tessil::FacePoint p : found)
        mark(p, {0, 255, 0}, 2);
    for (const tessil::FacePoint p : fitted)
        mark(p, {255, 0, 0}, 1);
    return photo;
}

/// How far a profile's points lie from the mesh's outline as `camera` sees it, on average in nasion-to-chin heights
/// of `points`.
double FromOutline(const tessil::Mesh& mesh, const Positions& positions, const PhotoCamera& camera,
                   std::span<const tessil::FacePoint> points, uint32_t width, uint32_t height) {
    const std::vector<glm::vec2> edge = Outline(mesh, positions, camera, width, height);
    const float scale =
        points[static_cast<size_t>(ProfilePoint::ChinBottom)].y - points[static_cast<size_t>(ProfilePoint::Nasion)].y;
    double sum = 0;
    for (const tessil::FacePoint p : points) {
        sum += glm::distance(NearestOf(edge, p), glm::vec2(p.x, p.y)) / scale;
    }
    return sum / static_cast<double>(points.size());
}

/// `points` moved and scaled so that their nasion and chin lie where `onto`'s do, facing the same way.
std::vector<tessil::FacePoint> Laid(const tessil::SideResult& side, const tessil::SideResult& onto) {
    const auto at = [](const tessil::SideResult& r, ProfilePoint p) { return r.points[static_cast<size_t>(p)]; };
    const tessil::FacePoint from = at(side, ProfilePoint::Nasion);
    const tessil::FacePoint to = at(onto, ProfilePoint::Nasion);
    const float scale = (at(onto, ProfilePoint::ChinBottom).y - to.y) / (at(side, ProfilePoint::ChinBottom).y - from.y);
    const auto turn = static_cast<float>(side.facing * onto.facing);
    std::vector<tessil::FacePoint> laid;
    for (const tessil::FacePoint p : side.points)
        laid.push_back({to.x + turn * scale * (p.x - from.x), to.y + scale * (p.y - from.y)});
    return laid;
}

/// A photograph of the mesh's silhouette through `camera` on a plain backdrop: skin on the half of each row that
/// faces the way `facing` says, hair on the other, so that the side analysis reads it as it reads a photograph. The
/// head has no hair of its own, so the crown is raised to row `crown` as the sitter's hair raises it; nor a neck, so
/// one goes straight down from the seam's front, where the outline turns down under the chin as a sitter's does.
tessil::RgbImage Silhouette(const tessil::Mesh& mesh, const Positions& positions, const PhotoCamera& camera,
                            uint32_t width, uint32_t height, int32_t facing, uint32_t crown,
                            std::span<const int32_t> seam) {
    std::vector<uint8_t> covered = Covered(mesh, positions, camera, width, height);
    if (!seam.empty()) {
        const auto seen = [&](int32_t v) { return camera.Project(positions[static_cast<size_t>(v)]); };
        tessil::FacePoint front = seen(seam.front());
        float back = front.x;
        for (const int32_t v : seam) {
            const tessil::FacePoint p = seen(v);
            if ((p.x - front.x) * static_cast<float>(facing) > 0)
                front = p;
            back = facing > 0 ? std::min(back, p.x) : std::max(back, p.x);
        }
        // Half as deep as the seam and an eighth of the picture long, clear of its edges, where the backdrop is read.
        const auto [left, right] = std::minmax({front.x, 0.5f * (front.x + back)});
        const auto first = static_cast<uint32_t>(std::max(0.0f, front.y));
        for (uint32_t y = first; y < std::min(height, first + height / 8); ++y) {
            for (auto x = static_cast<uint32_t>(std::max(0.0f, left)); x < width && x <= right; ++x)
                covered[size_t{y} * width + x] = 1;
        }
    }
    const auto top = static_cast<uint32_t>(std::ranges::find(covered, 1) - covered.begin()) / width;
    if (crown < top && 2 * top - crown < height) {
        const auto below = covered.begin() + static_cast<std::ptrdiff_t>(size_t{2 * top - crown} * width);
        for (uint32_t y = crown; y < top; ++y)
            std::copy(below, below + width, covered.begin() + static_cast<std::ptrdiff_t>(size_t{y} * width));
    }
    tessil::RgbImage image{width, height, tessil::Bytes(size_t{width} * height * 3, 120)};
    for (uint32_t y = 0; y < height; ++y) {
        const auto row = covered.begin() + static_cast<std::ptrdiff_t>(size_t{y} * width);
        const auto first = std::find(row, row + width, 1);
        if (first == row + width)
            continue;
        const auto last = std::find(std::make_reverse_iterator(row + width), std::make_reverse_iterator(row), 1);
        const auto middle =
            (std::distance(row, first) + (width - std::distance(std::make_reverse_iterator(row + width), last))) / 2;
        for (uint32_t x = 0; x < width; ++x) {
            if (!row[x])
                continue;
            const bool skin = (static_cast<long>(x) >= middle) == (facing > 0);
            const std::array<uint8_t, 3> colour =
                skin ? std::array<uint8_t, 3>{225, 180, 150} : std::array<uint8_t, 3>{50, 35, 25};
            std::ranges::copy(colour, &image.bytes[(size_t{y} * width + x) * 3]);
        }
    }
    return image;
}

/// How far `seen`'s profile is from `photo`'s, on average over the eight points below the forehead, after laying
/// it onto the photograph's nasion and nasion-to-chin height; in that height.
double ProfileDistance(const tessil::SideResult& seen, const tessil::SideResult& photo) {
    const std::vector<tessil::FacePoint> laid = Laid(seen, photo);
    const auto nasion = static_cast<size_t>(ProfilePoint::Nasion);
    const float height = photo.points[static_cast<size_t>(ProfilePoint::ChinBottom)].y - photo.points[nasion].y;
    double sum = 0;
    for (size_t j = nasion; j < laid.size(); ++j)
        sum += std::hypot(laid[j].x - photo.points[j].x, laid[j].y - photo.points[j].y) / height;
    return sum / static_cast<double>(laid.size() - nasion);
}

struct Photographed {
    tessil::FrontResult front;
    tessil::SideResult side;
    uint32_t crown = 0; ///< The side photograph's top row of the head.
    tessil::FittedHead fitted;
};

class FaceFitOnPhotographsTest : public FaceFitTest {
protected:
    static Photographed Fit(const std::string& front, const std::string& side, const std::string& name) {
        Photographed result;
        const tessil::RgbImage frontPhoto = test::Photo(front);
        const tessil::RgbImage sidePhoto = test::Photo(side);
        result.front = test::Front(frontPhoto);
        EXPECT_EQ(result.front.code, tessil::DetectionCode::Ok);
        result.side = tessil::AnalyseSide(sidePhoto, result.front);
        const tessil::Mask subject = tessil::Subject(sidePhoto);
        result.crown =
            static_cast<uint32_t>(std::ranges::find(subject.inside, 1) - subject.inside.begin()) / subject.width;
        EXPECT_EQ(result.side.code, tessil::DetectionCode::Ok);
        result.fitted = FitHead(s_model, result.front, result.side);

        const Positions& head = result.fitted.head.channels.vertices;
        std::vector<tessil::FacePoint> fittedPoints;
        for (const int32_t v : s_model.points)
            fittedPoints.push_back(result.fitted.front.Project(head[static_cast<size_t>(v)]));
        test::SavePicture(Overlay(frontPhoto, head, result.fitted.front, result.front.points, fittedPoints),
                          name + "-front-fit");
        std::vector<tessil::FacePoint> fittedProfile;
        for (const int32_t v : s_model.profile)
            fittedProfile.push_back(result.fitted.side.Project(head[static_cast<size_t>(v)]));
        test::SavePicture(Overlay(sidePhoto, head, result.fitted.side, result.side.points, fittedProfile),
                          name + "-side-fit");
        return result;
    }

    /// The fitted head's profile as the side analysis reads it from the head's silhouette through the side camera,
    /// and how far that lies from the photograph's.
    static double OwnProfile(const Photographed& p, const Positions& head, const std::string& name) {
        const tessil::RgbImage silhouette = Silhouette(s_model.head, head, p.fitted.side, p.side.width, p.side.height,
                                                       p.side.facing, p.crown, s_model.seam);
        test::SavePicture(silhouette, name + "-silhouette");
        const tessil::SideResult own = tessil::AnalyseSide(silhouette, p.front);
        EXPECT_EQ(own.code, tessil::DetectionCode::Ok) << name;
        return ProfileDistance(own, p.side);
    }

    /// How far from the photograph's landmarks `head`'s points are seen, on average, in the photograph's eye
    /// distances. The jaw's points are left out: they lie on the outline, not on vertices.
    static double FrontError(const tessil::FrontResult& front, const Positions& head, const PhotoCamera& camera) {
        const auto eye = [&](int first) {
            glm::vec2 sum(0.0f);
            for (int i = first; i < first + 6; ++i)
                sum += glm::vec2(front.points[i].x, front.points[i].y) / 6.0f;
            return sum;
        };
        const float eyes = glm::distance(eye(36), eye(42));
        double sum = 0;
        for (int i = 17; i < 68; ++i) {
            const tessil::FacePoint p = camera.Project(At(head, s_model.points[i]));
            sum += std::hypot(p.x - front.points[i].x, p.y - front.points[i].y) / eyes;
        }
        return sum / 51;
    }
};

TEST_F(FaceFitOnPhotographsTest, TheFittedHeadLooksLikeTheStandInPhotographs) {
    const Photographed a = Fit("front.png", "side.png", "a");
    const double fitted = FrontError(a.front, a.fitted.head.channels.vertices, a.fitted.front);
    const double standard = FrontError(a.front, Rest(), a.fitted.front);
    std::printf("front: fitted %.4f, standard head %.4f eye distances\n", fitted, standard);
    EXPECT_LT(fitted, 0.05);
    EXPECT_LT(fitted, 0.5 * standard);

    // The build leaves the eyeballs where the standard head has them, and the lids close round them there: as far
    // apart and as open as the photograph shows them, but each eye's lids where the standard head's are on average.
    for (const int first : {36, 42}) {
        glm::vec3 moved(0.0f);
        for (int i = first; i < first + 6; ++i)
            moved += (At(a.fitted.head.channels.vertices, s_model.points[i]) - At(Rest(), s_model.points[i])) / 6.0f;
        std::printf("eye %d: lids moved %.2f mm\n", first, 1000 * glm::length(moved));
        EXPECT_LT(glm::length(moved), 0.001f) << first;
    }

    // The mouth's height under the nose and the lips' fullness, each as a share of the photograph's. Each lip is
    // measured to where the lips meet, midway between their inner edges: the photograph shows a sliver between them.
    const auto heights = [](auto y) {
        const float meet = 0.5f * (y(62) + y(66));
        return std::array{y(51) - y(33), meet - y(51), y(57) - meet};
    };
    const auto fittedMouth = [&](const Positions& head) {
        return heights([&](int i) { return a.fitted.front.Project(At(head, s_model.points[i])).y; });
    };
    const std::array<float, 3> seen = heights([&](int i) { return a.front.points[i].y; });
    const std::array<float, 3> mouth = fittedMouth(a.fitted.head.channels.vertices);
    const std::array<float, 3> standardMouth = fittedMouth(Rest());
    constexpr std::array kFeatures{"mouth below the nose", "upper lip", "lower lip"};
    for (size_t k = 0; k < kFeatures.size(); ++k) {
        std::printf("%s: fitted %.2f, standard head %.2f of the photograph's\n", kFeatures[k], mouth[k] / seen[k],
                    standardMouth[k] / seen[k]);
        EXPECT_NEAR(mouth[k] / seen[k], 1, 0.1) << kFeatures[k];
    }

    const auto fromOutline = [&](const Photographed& head, std::span<const tessil::FacePoint> points,
                                 const Positions& positions) {
        return FromOutline(s_model.head, positions, head.fitted.side, points, head.side.width, head.side.height);
    };
    const double profile = fromOutline(a, a.side.points, a.fitted.head.channels.vertices);
    const double standardProfile = fromOutline(a, a.side.points, Rest());
    std::printf("profile: fitted %.4f, standard head %.4f nasion-to-chin heights\n", profile, standardProfile);
    EXPECT_LT(profile, 0.03);
    EXPECT_LT(profile, standardProfile);
    // Read from the fitted head's silhouette as from a photograph, which is how a picture of the made avatar is read.
    const double own = OwnProfile(a, a.fitted.head.channels.vertices, "a");
    const double standardOwn = OwnProfile(a, Rest(), "standard");
    std::printf("profile as read from the silhouette: fitted %.4f, standard head %.4f nasion-to-chin heights\n", own,
                standardOwn);
    EXPECT_LT(own, standardOwn);

    // The second sitter's longer nose and receding chin come through.
    const Photographed b = Fit("front-b.png", "side-b.png", "b");
    const double toB = fromOutline(b, b.side.points, b.fitted.head.channels.vertices);
    const double toA = fromOutline(b, Laid(a.side, b.side), b.fitted.head.channels.vertices);
    std::printf("second profile: %.4f from its photograph, %.4f from the first's\n", toB, toA);
    EXPECT_LT(toB, 0.03);
    EXPECT_LT(toB, 0.65 * toA);
}

/// How far along the ray from `from` through `towards` it first meets the mesh's triangles at `positions`; infinity
/// when it misses them.
float FirstHit(const tessil::Mesh& mesh, const Positions& positions, const glm::vec3& from, const glm::vec3& towards) {
    const glm::vec3 direction = glm::normalize(towards - from);
    float nearest = INFINITY;
    for (const std::vector<int32_t>& triangles : mesh.subMeshes) {
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const glm::vec3 a = positions[static_cast<size_t>(triangles[t])];
            const glm::vec3 ab = positions[static_cast<size_t>(triangles[t + 1])] - a;
            const glm::vec3 ac = positions[static_cast<size_t>(triangles[t + 2])] - a;
            const glm::vec3 p = glm::cross(direction, ac);
            const float determinant = glm::dot(ab, p);
            if (std::abs(determinant) < 1e-12f)
                continue;
            const glm::vec3 offset = from - a;
            const float u = glm::dot(offset, p) / determinant;
            const glm::vec3 q = glm::cross(offset, ab);
            const float v = glm::dot(direction, q) / determinant;
            const float along = glm::dot(ac, q) / determinant;
            if (u >= 0 && v >= 0 && u + v <= 1 && along > 0)
                nearest = std::min(nearest, along);
        }
    }
    return nearest;
}

/// The standard eyeballs, each scaled by `scale` about its socket's centre, as the build scales them.
Positions ScaledEyeballs(const FaceModel& model, float scale) {
    Positions scaled;
    for (const glm::vec3& v : model.eyeballs.channels.vertices) {
        const auto& socket = *std::ranges::min_element(
            model.sockets, {}, [&](const tessil::EyeSocket& s) { return glm::distance(s.centre, v); });
        scaled.push_back(socket.centre + scale * (v - socket.centre));
    }
    return scaled;
}

TEST_F(FaceFitOnPhotographsTest, TheEyeballsFillTheFittedLidOpeningsOfEveryPair) {
    // Whatever of the lids' inner faces, the opening's edge and the socket's lining the standard eyeballs hide from a
    // camera in front, the fitted head's eyeballs hide too: what they leave in view there shows as a dark crescent
    // between the lid and the eyeball. What lies within a sliver of the eyeball's surface counts as hidden.
    constexpr float kFlush = 0.0001f;
    // Less than a pixel at the photographs' distance.
    constexpr float kSliver = 0.00025f;
    // Of `vertices`, those that the eyeballs at `scale` hide, and of those, the ones that the head itself also hides.
    const auto hidden = [&](const Positions& head, const PhotoCamera& camera, float scale,
                            const std::vector<int32_t>& vertices) {
        const glm::vec3 eye = glm::inverse(camera.view)[3];
        const Positions eyeballs = ScaledEyeballs(s_model, scale);
        std::vector<int32_t> byEyeballs;
        std::vector<int32_t> byLids;
        for (const int32_t v : vertices) {
            const float distance = glm::distance(eye, At(head, v));
            if (FirstHit(s_model.head, head, eye, At(head, v)) < distance - 2 * kFlush)
                byLids.push_back(v);
            else if (FirstHit(s_model.eyeballs, eyeballs, eye, At(head, v)) < distance + kSliver)
                byEyeballs.push_back(v);
        }
        return std::pair{byEyeballs, byLids};
    };
    std::vector<int32_t> nearTheEyes;
    for (size_t v = 0; v < Rest().size(); ++v)
        if (std::ranges::any_of(s_model.sockets, [&](const tessil::EyeSocket& socket) {
                return glm::distance(Rest()[v], socket.centre) < 0.02f;
            }))
            nearTheEyes.push_back(static_cast<int32_t>(v));
    for (const auto& [front, side] :
         {std::pair{"front.png", "side.png"}, {"front.png", "side-b.png"}, {"front-b.png", "side-b.png"}}) {
        const Photographed p = Fit(front, side, std::string("eyes-") + side);
        const Positions& fitted = p.fitted.head.channels.vertices;
        const std::vector<int32_t> behind = hidden(Rest(), p.fitted.front, 1, nearTheEyes).first;
        const auto [byEyeballs, byLids] = hidden(fitted, p.fitted.front, p.fitted.eyeballScale, behind);
        const size_t shown = behind.size() - byEyeballs.size() - byLids.size();
        std::printf("%s and %s: eyeball scale %.3f, pupils %.1f mm apart; of the %zu vertices that the standard "
                    "eyeballs hide, %zu in view\n",
                    front, side, p.fitted.eyeballScale, 1000 * p.fitted.pupilDistance, behind.size(), shown);
        EXPECT_EQ(shown, 0u) << front << " and " << side;
        // The pupils sit in the middles of the openings, which the build keeps round the standard eyeballs.
        EXPECT_NEAR(p.fitted.pupilDistance, glm::distance(s_model.sockets[0].centre, s_model.sockets[1].centre),
                    0.003f);
    }
}

} // namespace
