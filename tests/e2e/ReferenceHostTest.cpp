#include "tests/e2e/ReferenceHost.h"

#include "engine/graphics/Image.h"
#include "engine/math/Math.h"
#include "tests/support/ShutdownRounds.h"
#include "tools/host/Script.h"

#include <sys/wait.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using test::ReferenceHost;
using test::SampleHost;
using testing::HasSubstr;

namespace {

engine::Vec3 ToVec3(const Json& v) {
    return {v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>()};
}

/// The point of triangle abc nearest to p, and its shares of the corners.
std::pair<engine::Vec3, engine::Vec3> NearestOnTriangle(engine::Vec3 p, engine::Vec3 a, engine::Vec3 b,
                                                        engine::Vec3 c) {
    const engine::Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return {a, {1, 0, 0}};
    const engine::Vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return {b, {0, 1, 0}};
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const float t = d1 / (d1 - d3);
        return {a + ab * t, {1 - t, t, 0}};
    }
    const engine::Vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return {c, {0, 0, 1}};
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const float t = d2 / (d2 - d6);
        return {a + ac * t, {1 - t, 0, t}};
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        const float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return {b + (c - b) * t, {0, 1 - t, t}};
    }
    const float v = vb / (va + vb + vc), w = vc / (va + vb + vc);
    return {a + ab * v + ac * w, {1 - v - w, v, w}};
}

/// How deep points lie under a skin given as the probe's `skin`, by its nearest triangle and the smooth normal there,
/// so that the sides are told apart also where that point is on an edge.
class SkinDepth {
public:
    explicit SkinDepth(const Json& skin) {
        for (const Json& v : skin.at("vertices"))
            m_points.push_back(ToVec3(v));
        m_normals.assign(m_points.size(), engine::Vec3(0));
        const Json& corners = skin.at("triangles");
        for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
            const glm::ivec3 triangle(corners[t].get<int>(), corners[t + 1].get<int>(), corners[t + 2].get<int>());
            const engine::Vec3 a = m_points.at(triangle.x), b = m_points.at(triangle.y), c = m_points.at(triangle.z);
            const engine::Vec3 area = glm::cross(b - a, c - a);
            if (glm::dot(area, area) < 1e-20f)
                continue;
            for (int k = 0; k < 3; ++k)
                m_normals[triangle[k]] += area;
            const int index = static_cast<int>(m_triangles.size());
            m_triangles.push_back(triangle);
            const glm::ivec3 low = CellOf(glm::min(a, glm::min(b, c))), high = CellOf(glm::max(a, glm::max(b, c)));
            for (int x = low.x; x <= high.x; ++x)
                for (int y = low.y; y <= high.y; ++y)
                    for (int z = low.z; z <= high.z; ++z)
                        m_cells[{x, y, z}].push_back(index);
        }
    }

    bool empty() const { return m_triangles.empty(); }

    /// Positive under the skin; 0 farther than a few centimetres from it.
    float Depth(engine::Vec3 p) const {
        const glm::ivec3 cell = CellOf(p);
        float nearest = 1e9f, depth = 0;
        for (int ring = 0; ring <= kRings && nearest > (ring - 1) * kCell; ++ring)
            for (int x = -ring; x <= ring; ++x)
                for (int y = -ring; y <= ring; ++y)
                    for (int z = -ring; z <= ring; ++z) {
                        if (std::max({std::abs(x), std::abs(y), std::abs(z)}) != ring)
                            continue;
                        const auto found = m_cells.find({cell.x + x, cell.y + y, cell.z + z});
                        if (found == m_cells.end())
                            continue;
                        for (const int index : found->second) {
                            const glm::ivec3 t = m_triangles[index];
                            const auto [q, shares] = NearestOnTriangle(p, m_points[t.x], m_points[t.y], m_points[t.z]);
                            const float distance = glm::distance(p, q);
                            if (distance >= nearest)
                                continue;
                            nearest = distance;
                            const engine::Vec3 normal =
                                m_normals[t.x] * shares.x + m_normals[t.y] * shares.y + m_normals[t.z] * shares.z;
                            depth = glm::dot(p - q, normal) < 0 ? distance : -distance;
                        }
                    }
        return depth;
    }

private:
    static constexpr float kCell = 0.02f;
    static constexpr int kRings = 3;

    static glm::ivec3 CellOf(engine::Vec3 p) { return glm::ivec3(glm::floor(p / kCell)); }

    std::vector<engine::Vec3> m_points, m_normals;
    std::vector<glm::ivec3> m_triangles;
    std::map<std::tuple<int, int, int>, std::vector<int>> m_cells;
};

} // namespace

TEST_F(ReferenceHost, RunsAScriptAndQuitsAtItsEnd) {
    ASSERT_EQ(Run(R"({"type":"SceneLoadingState","method":"Enter","instanceId":1,"body":{}}
{"do":"wait","for":{"event":"on3DInitialized"}}
{"do":"touch","finger":0,"phase":"began","x":3,"y":4}
{"do":"screenshot","path":"shots/a.png"}
[{"type":"System","method":"Shutdown","instanceId":7,"body":{}}]
{"do":"frames","count":1}
{"do":"wait","for":{"instanceId":7}})"),
              0)
        << Read("err");
    EXPECT_EQ(Read("out"), R"({"event":"onAttachContext"}
{"type":"SceneLoadingState","method":"OnSceneLoaded","instanceId":-2,"body":{}}
{"event":"on3DInitialized"}
{"event":"done","do":"wait"}
{"event":"done","do":"touch"}
{"event":"done","do":"screenshot"}
{"event":"onDetachContext"}
{"event":"done","do":"frames"}
{"type":"System","method":"Shutdown","instanceId":7,"body":{}}
{"event":"done","do":"wait"}
)");
    const std::string png = Read("shots/a.png");
    EXPECT_EQ(engine::DecodePng(std::vector<std::uint8_t>(png.begin(), png.end())).height, 64)
        << "into the folder that it makes";
}

TEST_F(ReferenceHost, AWaitKeepsAValueOfTheMatchedLineForLaterLines) {
    ASSERT_EQ(Run(R"({"do":"frames","count":1}
{"do":"wait","for":{"event":"done"},"keep":{"action":"/do","twice":"/do"}}
{"do":"${action}","count":0}
{"do":"wait","for":{"do":"${twice}"},"keep":{"nothing":"/body/avatarId"}})"),
              1);
    EXPECT_THAT(Read("out"), HasSubstr(R"({"event":"done","do":"frames"})"
                                       "\n"
                                       R"({"event":"done","do":"wait"})"
                                       "\n"
                                       R"({"event":"done","do":"frames"})"
                                       "\n"));
    EXPECT_THAT(Read("err"), HasSubstr("has no /body/avatarId"));
}

TEST_F(ReferenceHost, HandsOverThePhotographsOrStopsAtOneThatCannotBeRead) {
    data.Write("front.png", "any bytes");
    data.Write("side.jpg", "");
    ASSERT_EQ(Run(R"({"do":"photos","front":"front.png","side":"side.jpg"})"), 0) << Read("err");
    EXPECT_THAT(Read("out"), testing::StartsWith(R"({"event":"done","do":"photos"})"
                                                 "\n"));

    EXPECT_EQ(Run(R"({"do":"photos","front":"front.png","side":"nowhere.png"})"), 1);
    EXPECT_THAT(Read("err"), HasSubstr("avatar-host: cannot read nowhere.png"));
    EXPECT_EQ(Read("out"), "");
}

TEST_F(ReferenceHost, DrawsInAWindowUntilItIsAskedToQuit) {
    // SDL unloads the libraries that it used, after which their own leaks cannot be suppressed by name.
    ASSERT_EQ(Run(R"({"do":"wait","for":{"event":"on3DInitialized"}}
{"do":"screenshot","path":"a.png"}
{"type":"System","method":"Quit","instanceId":1,"body":{}})",
                  "--size 36x64", "LSAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 xvfb-run --auto-servernum"),
              0)
        << Read("out") << Read("err");
    const std::string png = Read("a.png");
    const engine::Image picture = engine::DecodePng(std::vector<std::uint8_t>(png.begin(), png.end()));
    EXPECT_GT(picture.rgba.at(4 * (32 * 36 + 18)), 32) << "the backdrop";
}

TEST_F(ReferenceHost, AWaitNeedsALineThatNoEarlierWaitHasPassed) {
    const std::string wait = R"({"do":"wait","for":{"event":"onAttachContext"},"seconds":0.1})";
    EXPECT_EQ(Run(R"({"do":"frames","count":1})"
                  "\n" +
                  wait + "\n" + wait),
              1);
    EXPECT_THAT(Read("out"), HasSubstr(R"({"event":"done","do":"wait"})"));
}

TEST_F(ReferenceHost, APollSendsItsLineAgainUntilAnOutputLineMatches) {
    const std::string query = R"({"type":"Avatar","method":"GetProperties","instanceId":5,"body":{"id":"x"}})";
    ASSERT_EQ(Run(R"({"do":"wait","for":{"event":"on3DInitialized"}}
{"do":"poll","send":)" +
                  query + R"(,"until":{"instanceId":5},"every":2})"),
              0)
        << Read("err");
    EXPECT_THAT(Read("out"), HasSubstr(R"({"event":"done","do":"poll"})"));

    // One that nothing answers as it waits for is sent on every second frame until its time runs out.
    EXPECT_EQ(Run(R"({"do":"wait","for":{"event":"on3DInitialized"}}
{"do":"poll","send":)" +
                  query + R"(,"until":{"instanceId":6},"every":2,"seconds":0.5})"),
              1);
    const std::string out = Read("out");
    std::size_t answers = 0;
    for (std::size_t at = out.find(R"("instanceId":5)"); at != std::string::npos;
         at = out.find(R"("instanceId":5)", at + 1))
        ++answers;
    EXPECT_GE(answers, 3) << out;
    EXPECT_THAT(Read("err"), HasSubstr("no output matched"));
}

TEST_F(ReferenceHost, ABadLineOrOptionGetsAReasonAndExitCode2) {
    for (const char* line :
         {"nonsense", "[1]", R"({"do":"dance"})", R"({"do":"frames"})", R"({"do":"photos","front":"a.png"})",
          R"({"do":"poll","send":1,"until":{}})", R"({"do":"poll","send":{},"until":{},"every":0})"}) {
        EXPECT_EQ(Run(line), 2) << line;
        EXPECT_THAT(Read("err"), HasSubstr("avatar-host: line 1: "));
    }
    const std::pair<const char*, const char*> options[] = {
        {"--size 0x5", "WxH"}, {"--position 5", "X,Y"}, {"--fixed-step 0", "positive number of seconds"}};
    for (const auto& [option, reason] : options) {
        EXPECT_EQ(Run("", fmt::format("--headless {}", option)), 2) << option;
        EXPECT_THAT(Read("err"), HasSubstr(reason));
    }
}

TEST_F(ReferenceHost, OnlyTheSceneToolProbesAndItKnowsItsScenes) {
    const char* probe = R"({"do":"probe","path":"probe.json"})";
    EXPECT_EQ(Run(probe), 2);
    EXPECT_THAT(Read("err"), HasSubstr("unknown action"));
    ASSERT_EQ(Run(probe, "--headless --size 36x64 --scene plain", {}, "avatar-scene"), 0) << Read("err");
    const Json written = Json::parse(Read("probe.json"));
    EXPECT_GT(written.at("frame").get<int>(), 0);
    EXPECT_EQ(Run("", "--headless --scene nowhere", {}, "avatar-scene"), 2);
    EXPECT_THAT(Read("err"), HasSubstr("avatar-scene: "));
}

TEST_F(SampleHost, TheSpringHairSceneShowsTheGpuPonytailBesideTheSteppedOneAndSizesTheShoulders) {
    ASSERT_EQ(Run(test::kShowAvatar1 + R"({"do":"probe","path":"before.json"}
{"type":"Avatar","method":"SetProperties","instanceId":4,"body":{"id":"avatar-1","flags":2,"rotation":{"x":0,"y":90,"z":0}}}
{"do":"frames","count":5}
{"do":"probe","path":"after.json"})",
                  "--headless --size 36x64 --fixed-step 0.0333 --seed 1 --scene spring-hair", {}, "avatar-scene"),
              0)
        << Read("err");
    const Json before = Json::parse(Read("before.json")), after = Json::parse(Read("after.json"));

    // The packaged ponytail: one strand of six bones below its root, its slots rounded up to a power of two.
    const Json& gpu = after.at("springHair");
    ASSERT_TRUE(gpu.is_object()) << gpu;
    EXPECT_EQ(gpu.at("strands"), Json::parse("[[6, 1]]"));
    EXPECT_EQ(gpu.at("bones").size(), 7);
    EXPECT_EQ(gpu.at("maxBonesPerStrand"), 8);
    EXPECT_FALSE(gpu.at("colliders").empty());

    // Past the GPU steps that only hold the strand at rest, it trails the turn, and none of its free bones sinks into a
    // collider sent with that step (each is [x1, y1, z1, r, x2, y2, z2, r squared], a sphere when both ends meet). The
    // strand's first bone is held to the head.
    const Json& gpuBefore = before.at("springHair");
    ASSERT_TRUE(gpuBefore.is_object()) << gpuBefore;
    ASSERT_EQ(gpuBefore.at("bones").size(), gpu.at("bones").size());
    EXPECT_GT(glm::distance(ToVec3(gpuBefore.at("bones").back()), ToVec3(gpu.at("bones").back())), 0.01f);
    for (const Json* probe : {&gpuBefore, &gpu})
        for (std::size_t k = 2; k < probe->at("bones").size(); ++k) {
            const engine::Vec3 bone = ToVec3(probe->at("bones").at(k));
            for (const Json& c : probe->at("colliders")) {
                const engine::Vec3 a(c.at(0).get<float>(), c.at(1).get<float>(), c.at(2).get<float>());
                const engine::Vec3 b(c.at(4).get<float>(), c.at(5).get<float>(), c.at(6).get<float>());
                const float length2 = glm::dot(b - a, b - a);
                const float along = length2 > 0 ? std::clamp(glm::dot(bone - a, b - a) / length2, 0.0f, 1.0f) : 0;
                EXPECT_GT(glm::distance(bone, a + along * (b - a)), c.at(3).get<float>() - 5e-3f)
                    << "bone " << k << " in collider " << c;
            }
        }

    // The worn hair is hidden but its springs go on stepping.
    const Json &bonesBefore = before.at("springBones"), &bonesAfter = after.at("springBones");
    ASSERT_FALSE(bonesAfter.empty());
    ASSERT_EQ(bonesAfter.size(), bonesBefore.size());
    EXPECT_GT(glm::distance(ToVec3(bonesBefore.back().at("tip")), ToVec3(bonesAfter.back().at("tip"))), 0.01f);

    // The collider manager sizes the shoulder capsule by the distance between the shoulder-adjust bones.
    const Json& shoulders = after.at("shoulderAdjust");
    ASSERT_EQ(shoulders.size(), 2);
    const float width = glm::distance(ToVec3(shoulders.at(0)), ToVec3(shoulders.at(1)));
    int capsules = 0;
    for (const Json& collider : after.at("colliders")) {
        if (collider.at("bone") != "Shoulder")
            continue;
        ASSERT_EQ(collider.at("kind"), "capsule");
        const float height = glm::distance(ToVec3(collider.at("ends").at(0)), ToVec3(collider.at("ends").at(1))) +
                             2 * collider.at("radius").get<float>();
        EXPECT_NEAR(height, 2.3f * width, 1e-4f);
        ++capsules;
    }
    EXPECT_EQ(capsules, 1);
}

TEST_F(SampleHost, TheBlendShapesSceneAnimatesHerFaceAndThePanelStartsAndPausesTheSecondHead) {
    // At 360 x 640 the panel's first button spans x 8 to 68 and, from the bottom, y 379 to 432; once the head acts, the
    // pause button lies a button's height and a gap below it.
    ASSERT_EQ(Run(test::kShowAvatar1 + R"({"do":"probe","path":"before.json"}
{"do":"touch","finger":0,"phase":"began","x":38,"y":405}
{"do":"touch","finger":0,"phase":"ended","x":38,"y":405}
{"do":"frames","count":2}
{"do":"probe","path":"ready.json"}
{"do":"touch","finger":0,"phase":"began","x":38,"y":405}
{"do":"touch","finger":0,"phase":"ended","x":38,"y":405}
{"do":"frames","count":2}
{"do":"probe","path":"after.json"}
{"do":"touch","finger":0,"phase":"began","x":38,"y":350}
{"do":"touch","finger":0,"phase":"ended","x":38,"y":350}
{"do":"frames","count":2}
{"do":"probe","path":"paused.json"}
{"do":"touch","finger":0,"phase":"began","x":38,"y":350}
{"do":"touch","finger":0,"phase":"ended","x":38,"y":350}
{"do":"frames","count":2}
{"do":"probe","path":"resumed.json"})",
                  "--headless --size 360x640 --fixed-step 0.0333 --seed 1 --scene blend-shapes", {}, "avatar-scene"),
              0)
        << Read("err");
    const Json before = Json::parse(Read("before.json")).at("blendShapes");
    ASSERT_TRUE(before.is_object()) << before;
    EXPECT_TRUE(before.at("active").get<bool>());
    EXPECT_FALSE(before.at("clip").is_null());
    EXPECT_EQ(before.at("weights").size(), 7);
    float weighted = 0;
    for (const Json& weight : before.at("weights"))
        weighted += weight.get<float>();
    EXPECT_GT(weighted, 0);
    EXPECT_FALSE(before.at("secondHead").at("ready").get<bool>());

    const Json ready = Json::parse(Read("ready.json")).at("blendShapes").at("secondHead");
    EXPECT_TRUE(ready.at("ready").get<bool>());
    EXPECT_EQ(ready.at("parts"), 1);
    EXPECT_EQ(ready.at("action"), 0);
    const Json after = Json::parse(Read("after.json")).at("blendShapes").at("secondHead");
    EXPECT_EQ(after.at("action"), 1);
    EXPECT_FALSE(after.at("paused").get<bool>());
    const Json paused = Json::parse(Read("paused.json")).at("blendShapes").at("secondHead");
    EXPECT_EQ(paused.at("action"), 1);
    EXPECT_TRUE(paused.at("paused").get<bool>());
    const Json resumed = Json::parse(Read("resumed.json")).at("blendShapes").at("secondHead");
    EXPECT_EQ(resumed.at("action"), 1);
    EXPECT_FALSE(resumed.at("paused").get<bool>());

    // The fine hair of her brows stands on the triangles that her shapes move in the same frame, while she sways
    // (a frame behind, its roots stood up to 3 mm off).
    for (const char* probe : {"before.json", "after.json", "resumed.json"}) {
        const Json fine = Json::parse(Read(probe)).at("fineHair");
        ASSERT_EQ(fine.size(), 1u) << fine;
        EXPECT_TRUE(fine[0].at("blendShapes").get<bool>());
        EXPECT_GT(fine[0].at("strands").get<int>(), 200);
        EXPECT_LT(fine[0].at("rootGap").get<float>(), 2e-5f) << probe;
    }
    const Json fine = Json::parse(Read("after.json")).at("fineHair");
    // Its strands as the GPU has them, root first, which keep their rest lengths on the moving brows.
    const Json parts = Json::parse(Read("after.json")).at("strandParts");
    ASSERT_EQ(parts.size(), 1u) << parts;
    const Json &strands = parts[0].at("strands"), &lengths = parts[0].at("restLengths");
    ASSERT_EQ(strands.size(), fine[0].at("strands").get<std::size_t>());
    ASSERT_EQ(lengths.size(), strands.size());
    const int n = parts[0].at("verticesPerStrand");
    float off = 0;
    for (std::size_t s = 0; s < strands.size(); ++s) {
        ASSERT_EQ(strands[s].size(), n);
        ASSERT_EQ(lengths[s].size(), n);
        for (int v = 0; v + 1 < n; ++v)
            off = std::max(off, std::abs(glm::distance(ToVec3(strands[s][v]), ToVec3(strands[s][v + 1])) -
                                         lengths[s][v].get<float>()));
    }
    EXPECT_LT(off, 1e-4f);
}

TEST_F(SampleHost, TheFaceSceneTurnsHerWithTheFaceInTheCameraAndMarksItOnTheScreen) {
    const std::string camera = fmt::format(" --camera '{}'", (sample / "camera").string());
    ASSERT_EQ(Run(test::kShowAvatar1 + R"({"do":"frames","count":60}
{"do":"probe","path":"probe.json"})",
                  "--headless --size 360x640 --fixed-step 0.0333 --seed 1 --scene face" + camera, {}, "avatar-scene"),
              0)
        << Read("err");
    const Json motion = Json::parse(Read("probe.json")).at("faceMotion");
    ASSERT_TRUE(motion.is_object()) << motion;
    EXPECT_TRUE(motion.at("capturing").get<bool>());
    EXPECT_TRUE(motion.at("bound").get<bool>());
    // The marks lie round a face on the screen.
    const Json& marks = motion.at("marks");
    EXPECT_GT(marks[0].get<float>(), 0);
    EXPECT_GT(marks[1].get<float>(), 0);
    EXPECT_LT(marks[2].get<float>(), 360);
    EXPECT_LT(marks[3].get<float>(), 640);
    EXPECT_GT(marks[2].get<float>() - marks[0].get<float>(), 50);
    // The node turns by the rotation: about y by minus the yaw.
    const Json& rotation = motion.at("rotation");
    const engine::Vec3 turn = ToVec3(motion.at("turn"));
    EXPECT_NEAR(engine::DeltaAngle(0, turn.y), -rotation[2].get<float>(), 0.01f);
    EXPECT_NEAR(engine::DeltaAngle(0, turn.z), rotation[0].get<float>(), 0.01f);
}

TEST_F(SampleHost, TheViewerTurnsHerWithTheCameraAndItsPanelSwitchesWhatItShows) {
    // At 360 x 640 the panel's rows are 640 / 24 high; from the bottom, "自动旋转" stands at (34, 588), "关阴影" at
    // (149, 533), "to FPS Infinite" at (61, 533), the hair's part button at (218, 479), the right end of the hair
    // slider at (165, 431) and the second garment of three at (122, 304).
    const auto tap = [](int x, int y) {
        return fmt::format("{{\"do\":\"touch\",\"finger\":0,\"phase\":\"began\",\"x\":{0},\"y\":{1}}}\n"
                           "{{\"do\":\"touch\",\"finger\":0,\"phase\":\"ended\",\"x\":{0},\"y\":{1}}}\n",
                           x, y);
    };
    ASSERT_EQ(Run(test::kShowAvatar1 + R"({"do":"probe","path":"turning.json"}
{"do":"frames","count":20}
{"do":"probe","path":"turned.json"}
{"do":"frames","count":1}
)" + tap(34, 588) + tap(149, 533) +
                      tap(218, 479) +
                      R"({"do":"probe","path":"switched.json"}
{"do":"frames","count":1}
)" + tap(122, 304) + tap(165, 431) +
                      tap(61, 533) + tap(138, 220) + R"({"do":"frames","count":3}
{"do":"probe","path":"chosen.json"})",
                  "--headless --size 360x640 --fixed-step 0.033 --seed 1 --scene viewer", {}, "avatar-scene"),
              0)
        << Read("err");
    const Json turning = Json::parse(Read("turning.json")), turned = Json::parse(Read("turned.json"));
    const Json& before = turning.at("viewer");
    ASSERT_TRUE(before.is_object()) << turning;
    EXPECT_EQ(before.at("fps"), 29);
    EXPECT_EQ(before.at("targetFrameRate"), 30);
    EXPECT_TRUE(before.at("autoRotate").get<bool>());
    // 60 degrees a second at 0.033 s a frame, the camera keeping its angle to her.
    const int frames = turned.at("frame").get<int>() - turning.at("frame").get<int>();
    const auto turnedBy = [](const Json& from, const Json& to, const char* key) {
        return std::fmod(to.at(key).get<float>() - from.at(key).get<float>() + 360, 360.0f);
    };
    const Json& after = turned.at("viewer");
    EXPECT_NEAR(turnedBy(before, after, "modelYaw"), frames * 0.033f * 60, 0.01f);
    EXPECT_NEAR(turnedBy(before, after, "cameraYaw"), frames * 0.033f * 60, 0.01f);

    const auto shows = [](const Json& viewer, const std::string& text) {
        const Json& texts = viewer.at("panelTexts");
        return std::find(texts.begin(), texts.end(), Json(text)) != texts.end();
    };
    EXPECT_TRUE(shows(before, "关阴影") && shows(before, "发(开)")) << before.at("panelTexts");
    const Json switched = Json::parse(Read("switched.json")).at("viewer");
    EXPECT_FALSE(switched.at("autoRotate").get<bool>());
    EXPECT_FALSE(switched.at("shadows").get<bool>());
    EXPECT_FALSE(switched.at("hair").get<bool>());
    EXPECT_TRUE(shows(switched, "开阴影") && shows(switched, "发(关)")) << switched.at("panelTexts");
    EXPECT_FALSE(shows(switched, "关阴影") || shows(switched, "发(开)"));

    const Json chosen = Json::parse(Read("chosen.json")).at("viewer");
    const Json& garments = chosen.at("garments");
    ASSERT_EQ(garments.size(), 3u) << garments;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(garments[i].at("active").get<bool>(), i == 1) << garments;
    EXPECT_EQ(chosen.at("hairIndex"), 1);
    EXPECT_EQ(chosen.at("hairModels"), Json::array({false, true}));
    // The detail slider, pressed three quarters along, sets the shown garment's pattern scale, which its field reads
    // over 100.
    const float detail = chosen.at("detailScale").get<float>();
    EXPECT_GT(detail, 50);
    EXPECT_LT(detail, 100);
    EXPECT_TRUE(shows(chosen, fmt::format("{:.2f}", detail / 100))) << chosen.at("panelTexts");
    // As fast as the host likes, which it survives.
    EXPECT_EQ(chosen.at("targetFrameRate"), -1);
}

TEST_F(SampleHost, TheViewerIsBuiltAgainWithItsPanelAfterEachOfItsShutdowns) {
    std::string script = test::kShowAvatar1;
    for (int round = 0; round < test::kShutdownRounds; ++round)
        script += fmt::format(R"([{{"type":"System","method":"Shutdown","instanceId":{0},"body":{{}}}}]
{{"do":"frames","count":2}}
{{"do":"wait","for":{{"instanceId":{0}}}}}
{{"do":"pause","value":true}}
{{"do":"pause","value":false}}
{{"do":"wait","for":{{"event":"on3DInitialized"}},"seconds":120}}
{{"type":"User","method":"SetLoginData","instanceId":{1},"body":{{"accountId":"demo","roleId":"demo","lastAvatarId":"avatar-1"}}}}
{{"type":"AvatarManager","method":"LoadAndBuildMainAvatar","instanceId":{2},"body":{{}}}}
{{"do":"wait","for":{{"instanceId":{2},"body":{{"resultCode":0}}}},"seconds":120}}
{{"do":"frames","count":3}}
)",
                              100 + 3 * round, 101 + 3 * round, 102 + 3 * round);
    // Small, so that the rounds stay short under the thread sanitizer too.
    ASSERT_EQ(Run(script + R"({"do":"probe","path":"resumed.json"})",
                  "--headless --size 120x214 --fixed-step 0.033 --seed 1 --scene viewer", {}, "avatar-scene"),
              0)
        << Read("err");
    const Json viewer = Json::parse(Read("resumed.json")).at("viewer");
    ASSERT_TRUE(viewer.is_object());
    EXPECT_TRUE(viewer.at("panelFont").get<bool>());
    EXPECT_GT(viewer.at("panelTriangles").get<int>(), 100);
    EXPECT_EQ(viewer.at("hairModels").size(), 2u);
    EXPECT_EQ(viewer.at("garments").size(), 3u);
}

/// For a cold run: nothing kept from the run before.
void EmptyFolder(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
}

// The transmittance tables are some 1.6 million thread groups a frame, for each of which the software driver's threads
// take and give back small blocks. Under the address sanitizer the blocks it holds back to catch late uses grow its
// heap past the machine's memory within seconds (to 17 GB; 4 GB with a shared hold of 1 MB, or with only each thread's
// own; 0.7 GB with none), so this scene runs without those holds; every other check of the sanitizer stays.
/// "avatar-4" in her strand style turned to her side, with probes before.json, written after the next frame (one
/// frame before the turn), and after.json `frames` frames after it, with her skin when `skin` says so.
std::string Avatar4Turns(int frames, bool skin = false) {
    std::string show = test::kShowAvatar1;
    show.replace(show.find("avatar-1"), std::string_view("avatar-1").size(), "avatar-4");
    return show + fmt::format(R"({{"do":"probe","path":"before.json"}}
{{"do":"frames","count":1}}
{{"type":"Avatar","method":"SetProperties","instanceId":4,"body":{{"id":"avatar-4","flags":2,"rotation":{{"x":0,"y":90,"z":0}}}}}}
{{"do":"frames","count":{}}}
{{"do":"probe","path":"after.json","skin":{}}})",
                              frames, skin);
}

constexpr std::string_view kNoQuarantine =
    R"(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0")";

/// What a probe taken with her skin says of each part of her strand style that has strands: how many segments of its
/// guides are off their rest length, how many vertices of its guides, followers and mesh lie in her head (nearer to
/// the middle of her roots than the nearest root), and how many points of its drawn strands, vertices and the segments
/// between them, and how many vertices of its mesh as drawn, lie under her skin as drawn from a hand below her
/// shoulders up: her head, neck and shoulders, which the hair is kept out of. A strand skeleton is not drawn: its
/// pinned roots lie under the cards it carries, in her scalp.
struct StrandFaults {
    struct Part {
        std::size_t index = 0;
        int kind = 0;
        int stretched = 0, inside = 0, under = 0, meshUnder = 0;
    };
    std::vector<Part> parts;

    explicit StrandFaults(const Json& probe) {
        const Json& all = probe.at("strandParts");
        // The middle of the box round the roots of her hair strands lies inside her skull: no other vertex comes
        // nearer to it than the nearest root.
        engine::Vec3 low(1e9f), high(-1e9f);
        for (const Json& part : all)
            if (part.at("kind") == 0 || part.at("kind") == 1)
                for (const Json& strand : part.at("strands")) {
                    low = glm::min(low, ToVec3(strand.at(0)));
                    high = glm::max(high, ToVec3(strand.at(0)));
                }
        const engine::Vec3 skull = (low + high) * 0.5f;
        scalp = 1e9f;
        for (const Json& part : all)
            if (part.at("kind") == 0 || part.at("kind") == 1)
                for (const Json& strand : part.at("strands"))
                    scalp = std::min(scalp, glm::distance(skull, ToVec3(strand.at(0))));
        const SkinDepth skin(probe.at("skin"));
        EXPECT_FALSE(skin.empty());
        const Json& shoulders = probe.at("shoulderAdjust");
        EXPECT_EQ(shoulders.size(), 2u);
        if (skin.empty() || shoulders.size() != 2)
            return;
        const float below = std::min(ToVec3(shoulders.at(0)).y, ToVec3(shoulders.at(1)).y) - 0.1f;
        const auto underSkin = [&](const Json& strand) {
            int under = 0;
            for (std::size_t v = 1; v < strand.size(); ++v)
                for (const float along : {0.25f, 0.5f, 0.75f, 1.0f}) {
                    const engine::Vec3 q = glm::mix(ToVec3(strand.at(v - 1)), ToVec3(strand.at(v)), along);
                    const float depth = q.y > below ? skin.Depth(q) : 0;
                    under += depth > 0.002f;
                }
            return under;
        };
        const auto inHead = [&](const Json& strand) {
            int inside = 0;
            for (std::size_t v = 1; v < strand.size(); ++v)
                inside += glm::distance(skull, ToVec3(strand.at(v))) < scalp - 0.005f;
            return inside;
        };
        for (std::size_t p = 0; p < all.size(); ++p) {
            const Json& part = all.at(p);
            const Json &strands = part.at("strands"), &rest = part.at("restLengths");
            if (strands.empty())
                continue;
            EXPECT_EQ(rest.size(), strands.size());
            Part faults{p, part.at("kind").get<int>()};
            const bool drawn = faults.kind != 2;
            for (std::size_t s = 0; s < strands.size() && s < rest.size(); ++s) {
                const Json& strand = strands.at(s);
                EXPECT_EQ(strand.size(), part.at("verticesPerStrand").get<std::size_t>());
                faults.under += drawn ? underSkin(strand) : 0;
                faults.inside += inHead(strand);
                for (std::size_t v = 0; v + 1 < strand.size(); ++v) {
                    const float length = glm::distance(ToVec3(strand.at(v)), ToVec3(strand.at(v + 1)));
                    const float restLength = rest.at(s).at(v).get<float>();
                    faults.stretched += std::abs(length - restLength) > std::max(5e-4f, 0.05f * restLength);
                }
            }
            // Followers are placed from their guides and then pushed out of the body as the guides are.
            for (const Json& follower : part.at("followers")) {
                faults.under += drawn ? underSkin(follower) : 0;
                faults.inside += inHead(follower);
            }
            // The mesh that a strand skeleton carries is drawn, and reaches beyond its bones.
            for (const Json& vertex : part.at("meshVertices")) {
                const engine::Vec3 q = ToVec3(vertex);
                faults.meshUnder += q.y > below && skin.Depth(q) > 0.002f;
                faults.inside += glm::distance(skull, q) < scalp - 0.005f;
            }
            parts.push_back(faults);
        }
    }

    /// Expects no part to have a segment off its rest length, nor more than `inside` vertices in her head and `under`
    /// points under her skin, saying in which probe they were found.
    void ExpectAtMost(std::string_view when, int inside = 0, int under = 0) const {
        for (const Part& part : parts) {
            EXPECT_EQ(part.stretched, 0) << "segments of part " << part.index << " off their rest length " << when;
            EXPECT_LE(part.inside, inside) << "vertices of part " << part.index << " in her head " << when;
            EXPECT_LE(part.under, under) << "points of part " << part.index << " under her skin " << when;
            EXPECT_LE(part.meshUnder, under) << "mesh vertices of part " << part.index << " under her skin " << when;
        }
    }

    float scalp = 0;
};

TEST_F(SampleHost, TheStrandHairSceneKeepsHerStrandsTheirLengthOutsideHerHeadThroughATurn) {
    ASSERT_EQ(Run(Avatar4Turns(5, true), "--headless --size 36x64 --fixed-step 0.0333 --seed 1 --scene strand-hair",
                  kNoQuarantine, "avatar-scene"),
              0)
        << Read("err");
    const Json before = Json::parse(Read("before.json")), after = Json::parse(Read("after.json"));

    // Every part of the style, of each of the five kinds, and the strands of those that have them.
    const Json& parts = after.at("strandParts");
    ASSERT_EQ(parts.size(), 5) << parts;
    std::set<int> kinds;
    for (const Json& part : parts) {
        kinds.insert(part.at("kind").get<int>());
        EXPECT_TRUE(part.at("enabled").get<bool>());
        EXPECT_GT(part.at("fade").get<float>(), 0);
        EXPECT_GT(part.at("fadeEnd").get<float>(), 0);
    }
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4}));

    const StrandFaults faults(after);
    ASSERT_LT(faults.scalp, 0.2f);
    EXPECT_EQ(faults.parts.size(), 4u);
    faults.ExpectAtMost("after the turn");
    for (const StrandFaults::Part& part : faults.parts) {
        const Json &strands = parts.at(part.index).at("strands"),
                   &earlier = before.at("strandParts").at(part.index).at("strands");
        ASSERT_EQ(earlier.size(), strands.size());
        float moved = 0;
        for (std::size_t s = 0; s < strands.size(); ++s)
            moved = std::max(moved, glm::distance(ToVec3(earlier.at(s).back()), ToVec3(strands.at(s).back())));
        EXPECT_GT(moved, 0.01f) << "part " << part.index << " follows the turn";
    }

    // Her strands blow in a wind of their own: four vectors for each hair object.
    const Json& wind = after.at("wind");
    ASSERT_EQ(wind.size(), 1);
    EXPECT_EQ(wind.at(0).at("vectors").size(), 4);
}

TEST_F(SampleHost, TheStrandHairSceneKeepsHerStrandsOutsideThroughSharpTurnsAndSwaysThemInTheGusts) {
    // Two runs without the transmittance maps, which cost most of the scene's frame and which the simulation does not
    // read. In the first, right after her build while the wind is still calm, she turns at once by 180 degrees and by
    // 110 back, with probes of her skin 3 and 12 frames after each turn. In the second she stands while the wind rises
    // for the first time, probed every 8 frames from the calm before it to its full strength, the last time with her
    // skin, and then turns by 180 degrees in the full wind, probed 3 and 12 frames after.
    std::string show = test::kShowAvatar1;
    show.replace(show.find("avatar-1"), std::string_view("avatar-1").size(), "avatar-4");
    show.replace(show.find(R"("count":40)"), std::string_view(R"("count":40)").size(), R"("count":1)");
    const auto turn = [](int id, int yaw) {
        return fmt::format(
            R"({{"type":"Avatar","method":"SetProperties","instanceId":{},"body":{{"id":"avatar-4","flags":2,"rotation":{{"x":0,"y":{},"z":0}}}}}})"
            "\n",
            id, yaw);
    };
    const auto probe = [](const std::string& name, bool skin) {
        return fmt::format(R"({{"do":"probe","path":"{}.json","skin":{}}})"
                           "\n",
                           name, skin);
    };
    const auto frames = [](int count) {
        return fmt::format(R"({{"do":"frames","count":{}}})"
                           "\n",
                           count);
    };
    constexpr std::string_view kOptions =
        R"(--headless --size 36x64 --fixed-step 0.0333 --seed 1 --scene strand-hair --numbers '{"transmittance":false}')";
    ASSERT_EQ(Run(show + turn(4, 180) + frames(3) + probe("turned-180-a", true) + frames(9) +
                      probe("turned-180-b", true) + frames(8) + turn(5, 70) + frames(3) + probe("turned-110-a", true) +
                      frames(9) + probe("turned-110-b", true),
                  kOptions, kNoQuarantine, "avatar-scene"),
              0)
        << Read("err");
    constexpr int kWindProbes = 10;
    std::string script = show;
    for (int i = 0; i < kWindProbes; ++i)
        script += frames(8) + probe(fmt::format("wind-{}", i), i + 1 == kWindProbes);
    script += turn(4, 180) + frames(3) + probe("wind-turned-a", true) + frames(9) + probe("wind-turned-b", true);
    ASSERT_EQ(Run(script, kOptions, kNoQuarantine, "avatar-scene"), 0) << Read("err");
    // Turned at once by so much, or pressed against her by the wind, her strands stay out of her head and her skin (a
    // point or so of slack for another driver's rounding); none stretches, and none of the strands that the turn in
    // the full wind sweeps round her upper arm lies through it, nor any that it presses against the back of her head
    // as she stands. How many frames her load takes depends on how busy the machine is; the wind's flutter counts the
    // frames from its start, so that these counts are the same on a quiet machine and a loaded one.
    constexpr int kUnder = 4;
    for (const char* name :
         {"turned-180-a", "turned-180-b", "turned-110-a", "turned-110-b", "wind-turned-a", "wind-turned-b"})
        StrandFaults(Json::parse(Read((std::string(name) + ".json").c_str()))).ExpectAtMost(name, 0, kUnder);
    std::vector<Json> winds;
    for (int i = 0; i < kWindProbes; ++i)
        winds.push_back(Json::parse(Read(fmt::format("wind-{}.json", i).c_str())));
    StrandFaults(winds.back()).ExpectAtMost("in the wind", 0, kUnder);
    EXPECT_EQ(Json::parse(Read("wind-turned-a.json")).at("wind").at(0).at("state"), 2) << "turned in the full wind";

    // A gust: the last probe before the wind rises, and the first after it at full strength. Between them the tips
    // of the free and held strands go with the change of the wind.
    const auto state = [](const Json& probe) { return probe.at("wind").at(0).at("state").get<int>(); };
    const auto blows = [](const Json& probe) {
        engine::Vec3 sum(0);
        for (const Json& v : probe.at("wind").at(0).at("vectors"))
            sum += ToVec3(v);
        return sum / 4.0f;
    };
    int calm = -1, gust = -1;
    for (int i = 1; i < kWindProbes && gust < 0; ++i) {
        if (state(winds[i]) == 1 && state(winds[i - 1]) != 1)
            calm = i - 1;
        if (calm >= 0 && state(winds[i]) == 2)
            gust = i;
    }
    ASSERT_GE(gust, 0) << "no gust in the probes";
    engine::Vec3 change = blows(winds[gust]) - blows(winds[calm]);
    change.y = 0;
    ASSERT_GT(glm::length(change), 1.0f);
    change = glm::normalize(change);
    for (std::size_t p = 0; p < winds[gust].at("strandParts").size(); ++p) {
        const int kind = winds[gust].at("strandParts").at(p).at("kind");
        if (kind != 0 && kind != 1)
            continue;
        const Json &before = winds[calm].at("strandParts").at(p).at("strands"),
                   &after = winds[gust].at("strandParts").at(p).at("strands");
        ASSERT_EQ(before.size(), after.size());
        ASSERT_FALSE(after.empty());
        float along = 0, across = 0;
        for (std::size_t s = 0; s < after.size(); ++s) {
            const engine::Vec3 moved = ToVec3(after.at(s).back()) - ToVec3(before.at(s).back());
            along += glm::dot(moved, change);
            across += glm::length(moved - change * glm::dot(moved, change));
        }
        along /= float(after.size());
        across /= float(after.size());
        // The tips sway downwind by some centimetres, more than they move in any other way.
        EXPECT_GT(along, 0.03f) << "part " << p << " sways in the gust";
        EXPECT_GT(along, across) << "part " << p << " sways in the gust";
    }
}

TEST_F(SampleHost, AHostShowsTheMeshBoundPartsOfHerStrandStyleTrailingATurn) {
    // As a host shows her, without the strand scene: her strands are switched off, but the locks on strand skeletons
    // are simulated. Seen from her head, whose turn a rigid part would follow exactly, their tips lag behind it.
    ASSERT_EQ(Run(Avatar4Turns(3), "--headless --size 36x64 --fixed-step 0.0333 --seed 1", {}, "avatar-scene"), 0)
        << Read("err");
    const Json before = Json::parse(Read("before.json")), after = Json::parse(Read("after.json"));
    const auto head = [](const Json& probe) {
        engine::Mat4 m(1);
        for (int i = 0; i < 16; ++i)
            m[i / 4][i % 4] = probe.at("headLine").at(i).get<float>();
        return glm::inverse(m);
    };
    const Json& parts = after.at("strandParts");
    ASSERT_EQ(parts.size(), 5) << parts;
    int trailing = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const int kind = parts.at(p).at("kind");
        if (kind != 1 && kind != 2)
            continue;
        const Json &strands = parts.at(p).at("strands"), &earlier = before.at("strandParts").at(p).at("strands");
        ASSERT_FALSE(strands.empty()) << "part " << p;
        ASSERT_EQ(strands.size(), earlier.size());
        float lag = 0, slip = 0;
        const auto seen = [&](const Json& probe, const Json& point) {
            return engine::Vec3(head(probe) * engine::Vec4(ToVec3(point), 1));
        };
        for (std::size_t s = 0; s < strands.size(); ++s) {
            lag = std::max(lag, glm::distance(seen(before, earlier.at(s).back()), seen(after, strands.at(s).back())));
            slip = std::max(slip, glm::distance(seen(before, earlier.at(s).at(0)), seen(after, strands.at(s).at(0))));
        }
        EXPECT_LT(slip, 2e-3f) << "the roots of part " << p << " turn with her head";
        EXPECT_GT(lag, 0.01f) << "part " << p << " moves against her head";
        ++trailing;
    }
    EXPECT_EQ(trailing, 2);
}

TEST_F(ReferenceHost, WithoutOpenGLItSaysSo) {
    EXPECT_EQ(Run("", "--headless", "__EGL_VENDOR_LIBRARY_FILENAMES=none"), 1);
    EXPECT_THAT(Read("err"), testing::ContainsRegex("avatar-host: .*GL"));
    EXPECT_EQ(Read("out"), "");
}

TEST(ScriptTouch, FallsOnTheSamePointOfTheSceneInAWindowOfAnotherSize) {
    const FrameSize written{720, 1280};
    const struct {
        FrameSize shown;
        std::pair<float, float> touch;
        std::pair<float, float> lands;
    } cases[] = {
        {{720, 1280}, {310, 640}, {310, 640}},
        // Three quarters as large: 270 + (310 - 360) * 0.75.
        {{540, 960}, {310, 640}, {232.5f, 480}},
        {{540, 960}, {720, 1280}, {540, 960}},
        // As tall and wider: the scene keeps its scale and stays in the middle.
        {{1000, 1280}, {310, 640}, {450, 640}},
    };
    for (const auto& c : cases) {
        const auto [x, y] = TouchOnFrame(c.touch.first, c.touch.second, written, c.shown);
        EXPECT_FLOAT_EQ(x, c.lands.first) << c.shown.width << "x" << c.shown.height;
        EXPECT_FLOAT_EQ(y, c.lands.second) << c.shown.width << "x" << c.shown.height;
    }
}

TEST_F(SampleHost, WaitingForTheWorkInTheBackgroundShowsTheSameFramesInEveryColdRun) {
    // Each take-on downloads its garment while she stands in her idle clip, and the frames that pass meanwhile would
    // otherwise depend on how soon the transfers end.
    const std::string script =
        test::kShowAvatar1 + R"({"type":"CosmetState","method":"EnterSubState","instanceId":4,"body":{"subState":1}}
{"do":"wait","for":{"instanceId":4,"body":{"result":0}},"seconds":60}
{"type":"CosmetSubState","method":"TakeOn","instanceId":5,"body":{"subState":1,"spuId":"hair-bob","skuId":"hair-bob"}}
{"do":"wait","for":{"instanceId":5,"body":{"result":0}},"seconds":120}
{"do":"frames","count":5}
{"do":"screenshot","path":"hair.png"}
{"type":"CosmetSubState","method":"TakeOn","instanceId":6,"body":{"subState":1,"spuId":"skirt-swing","skuId":"skirt-swing"}}
{"do":"wait","for":{"instanceId":6,"body":{"result":0}},"seconds":120}
{"do":"frames","count":5}
{"do":"screenshot","path":"skirt.png"}
)";
    std::vector<std::string> pictures;
    for (int run = 0; run < 3; ++run) {
        EmptyFolder(data.path());
        ASSERT_EQ(Run(script, "--headless --size 180x320 --fixed-step 0.0333 --seed 1 --wait-for-work"), 0)
            << Read("err");
        pictures.push_back(Read("hair.png") + Read("skirt.png"));
        EXPECT_TRUE(pictures.back() == pictures.front()) << "run " << run;
    }
}
