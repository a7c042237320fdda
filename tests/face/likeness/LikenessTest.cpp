// How like the photographs a created avatar is, measured with the landmark model on the portraits that the photo
// tool takes of it with the photographs' own cameras. One run of the tool per avatar serves every test here.

#include "ECDef.pb.h"
#include "tests/face/Pictures.h"

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <map>

namespace {

namespace fs = std::filesystem;
using tessil::DetectionCode;
using tessil::FacePoint;
using tessil::ProfilePoint;

fs::path SampleFolder() {
    return test::SamplePhoto("").parent_path().parent_path();
}

/// Runs the photo tool with these arguments and its output into OUT/log; throws when it fails.
void Photograph(const fs::path& out, const std::string& arguments) {
    fs::create_directories(out);
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "avatar-photos";
    const std::string command = fmt::format("'{}' --sample '{}' --out '{}' {} > '{}' 2>&1", tool.string(),
                                            SampleFolder().string(), out.string(), arguments, (out / "log").string());
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("avatar-photos " + arguments + " failed; see " + (out / "log").string());
}

std::string Quoted(const std::string& photo) {
    return "'" + test::SamplePhoto(photo).string() + "'";
}

/// A portrait pair: the front's landmarks and the profile read from the side picture as the module reads one.
struct Sitting {
    tessil::RgbImage front;
    /// As the module reads the front: it sets the scale of the profile.
    tessil::FrontResult analysis;
    /// The landmarks as measured: see Measured.
    tessil::Landmarks points;
    tessil::SideResult profile;
};

constexpr std::array kBoxMoves{-2, 0, 2};
constexpr float kMoves = kBoxMoves.size() * kBoxMoves.size();

/// `scale` is the front whose face height the profile is read with; the sitting's own by default. The measures need
/// one face with all its landmarks and a profile; a portrait that the module's checks would refuse, say as pitched,
/// is still measured, and its code is reported.
Sitting Measured(const std::string& name, const tessil::RgbImage& front, const tessil::RgbImage& side,
                 const tessil::FrontResult* scale = nullptr) {
    const tessil::GreyImage grey = tessil::ToGrey(front);
    const tessil::FrontCheck check = tessil::CheckFront(grey);
    if (check.code != DetectionCode::Ok)
        throw std::runtime_error(fmt::format("{}: no face: code {}", name, static_cast<int>(check.code)));
    Sitting sitting{front, tessil::AnalyseFront(grey, check.box, test::SampleLandmarks()), {}, {}};
    if (sitting.analysis.code == DetectionCode::LandmarkNotEnough)
        throw std::runtime_error(name + ": landmarks off the picture");
    // The model's points are whole pixels, and a change of a level here and there can tip one of its decisions and
    // with it the whole shape by a pixel or two. Their mean over the box moved about a little measures the face
    // rather than the tipping.
    tessil::Landmarks sum{};
    for (const int dy : kBoxMoves) {
        for (const int dx : kBoxMoves) {
            const tessil::FaceBox box{check.box.left + dx, check.box.top + dy, check.box.right + dx,
                                      check.box.bottom + dy};
            const tessil::Landmarks points = test::SampleLandmarks().Locate(grey, box);
            for (size_t i = 0; i < points.size(); ++i)
                sum[i] = {sum[i].x + points[i].x / kMoves, sum[i].y + points[i].y / kMoves};
        }
    }
    sitting.points = sum;
    sitting.profile = tessil::AnalyseSide(side, scale ? *scale : sitting.analysis);
    if (sitting.profile.code == DetectionCode::SideNotDetected)
        throw std::runtime_error(name + ": no profile");
    if (sitting.analysis.code != DetectionCode::Ok || sitting.profile.code != DetectionCode::Ok)
        std::printf("%s: the module's checks give %d for the front and %d for the side\n", name.c_str(),
                    static_cast<int>(sitting.analysis.code), static_cast<int>(sitting.profile.code));
    return sitting;
}

Sitting Measured(const fs::path& folder) {
    return Measured(folder.filename().string(), tessil::DecodePhoto(test::ReadBytes(folder / "front.png")).value(),
                    tessil::DecodePhoto(test::ReadBytes(folder / "side.png")).value());
}

glm::vec2 Vec(FacePoint p) {
    return {p.x, p.y};
}

glm::vec2 EyeCentre(const tessil::Landmarks& points, int first) {
    glm::vec2 sum(0);
    for (int i = first; i < first + 6; ++i)
        sum += Vec(points[i]) / 6.0f;
    return sum;
}

float EyeDistance(const tessil::Landmarks& points) {
    return glm::distance(EyeCentre(points, 36), EyeCentre(points, 42));
}

/// The mean distance of `seen`'s 68 landmarks from `photo`'s, in the photograph's eye distances, after moving and
/// scaling `seen` onto `photo` by least squares; with `matched` false, as they lie.
double FrontDistance(const tessil::Landmarks& seen, const tessil::Landmarks& photo, bool matched = true) {
    glm::vec2 seenCentre(0), photoCentre(0);
    for (size_t i = 0; i < 68; ++i) {
        seenCentre += Vec(seen[i]) / 68.0f;
        photoCentre += Vec(photo[i]) / 68.0f;
    }
    double along = 0, spread = 0;
    for (size_t i = 0; i < 68; ++i) {
        along += glm::dot(Vec(seen[i]) - seenCentre, Vec(photo[i]) - photoCentre);
        spread += glm::dot(Vec(seen[i]) - seenCentre, Vec(seen[i]) - seenCentre);
    }
    const auto scale = static_cast<float>(along / spread);
    double sum = 0;
    for (size_t i = 0; i < 68; ++i) {
        const glm::vec2 laid = matched ? photoCentre + scale * (Vec(seen[i]) - seenCentre) : Vec(seen[i]);
        sum += glm::distance(laid, Vec(photo[i]));
    }
    return sum / 68 / EyeDistance(photo);
}

/// The mean distance of the profile's points from nasion to chin bottom from `photo`'s, in the photograph's
/// nasion-to-chin heights, after laying `seen`'s nasion on the photograph's and scaling it to the same height. With
/// `print`, each point's offset is printed, so that a miss can be traced to the points that make it.
double ProfileDistance(const tessil::SideResult& seen, const tessil::SideResult& photo, bool print = false) {
    const auto at = [](const tessil::SideResult& r, ProfilePoint p) { return Vec(r.points[static_cast<size_t>(p)]); };
    const glm::vec2 from = at(seen, ProfilePoint::Nasion);
    const glm::vec2 to = at(photo, ProfilePoint::Nasion);
    const float height = at(photo, ProfilePoint::ChinBottom).y - to.y;
    const float scale = height / (at(seen, ProfilePoint::ChinBottom).y - from.y);
    const glm::vec2 turn(static_cast<float>(seen.facing * photo.facing), 1);
    double sum = 0;
    int count = 0;
    for (auto p = static_cast<int>(ProfilePoint::Nasion); p <= static_cast<int>(ProfilePoint::ChinBottom); ++p) {
        const auto point = static_cast<ProfilePoint>(p);
        const glm::vec2 laid = to + turn * scale * (at(seen, point) - from);
        sum += glm::distance(laid, at(photo, point));
        ++count;
        if (print) {
            const glm::vec2 off = (laid - at(photo, point)) / height;
            std::printf("    point %d: across %+.4f, down %+.4f (photo %.0f,%.0f; seen %.0f,%.0f)\n", p, off.x, off.y,
                        at(photo, point).x, at(photo, point).y, at(seen, point).x, at(seen, point).y);
        }
    }
    return sum / count / height;
}

/// The mean colour of both cheeks: a square on each, a third of the eye distance wide, centred between the jaw,
/// the nose's wing and the lower lid.
glm::vec3 CheekColour(const Sitting& sitting) {
    const tessil::Landmarks& p = sitting.points;
    const float reach = EyeDistance(p) / 6;
    glm::vec3 sum(0);
    int count = 0;
    for (const glm::vec2 centre :
         {(Vec(p[2]) + Vec(p[31]) + Vec(p[41])) / 3.0f, (Vec(p[14]) + Vec(p[35]) + Vec(p[46])) / 3.0f}) {
        for (auto y = static_cast<int>(centre.y - reach); y <= static_cast<int>(centre.y + reach); ++y) {
            for (auto x = static_cast<int>(centre.x - reach); x <= static_cast<int>(centre.x + reach); ++x) {
                const uint8_t* rgb = test::PixelAt(sitting.front, x, y);
                sum += glm::vec3(rgb[0], rgb[1], rgb[2]);
                ++count;
            }
        }
    }
    return sum / static_cast<float>(count);
}

float ColourDistance(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = glm::abs(a - b);
    return std::max({d.r, d.g, d.b});
}

/// A disc on a photograph's skin: a mark that creation must carry to where the photograph has it.
struct Mark {
    glm::vec2 centre{0};
    float radius = 0;
};

/// As dark as skin in shade, which the face texture still takes for skin.
constexpr float kMarkShade = 0.72f;

/// Calls `visit` with each pixel within the mark, a pointer to its three channels.
template <class Image, class Visit>
void ForMark(Image& image, const Mark& mark, Visit visit) {
    const auto reach = static_cast<int>(std::ceil(mark.radius));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const glm::vec2 at = glm::floor(mark.centre) + glm::vec2(dx, dy);
            if (glm::distance(at, mark.centre) <= mark.radius && at.x >= 0 && at.y >= 0 &&
                at.x < static_cast<float>(image.width) && at.y < static_cast<float>(image.height))
                visit(&image.bytes[(static_cast<size_t>(at.y) * image.width + static_cast<size_t>(at.x)) * 3]);
        }
    }
}

tessil::RgbImage Marked(tessil::RgbImage photo, const Mark& mark) {
    ForMark(photo, mark, [](uint8_t* rgb) {
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<uint8_t>(std::lround(kMarkShade * rgb[c]));
    });
    return photo;
}

/// The mean of the channels within the mark.
double Brightness(const tessil::RgbImage& image, const Mark& mark) {
    double sum = 0;
    int count = 0;
    ForMark(image, mark, [&](const uint8_t* rgb) {
        sum += (rgb[0] + rgb[1] + rgb[2]) / 3.0;
        ++count;
    });
    return count == 0 ? 0 : sum / count;
}

/// The bodies of the requests that the photo tool logged into OUT, by message id; the last of each.
std::map<std::string, std::string> RequestsByMessage(const fs::path& out) {
    std::ifstream list(out / "requests.txt");
    std::map<std::string, std::string> bodies;
    std::string number, method, path, message;
    while (list >> number >> method >> path >> message) {
        if (message != "-") {
            const tessil::Bytes body = test::ReadBytes(out / "requests" / number);
            bodies[message].assign(body.begin(), body.end());
        }
    }
    return bodies;
}

std::map<int32_t, std::string> ByteFields(const tessil::schema::AvatarData& data) {
    std::map<int32_t, std::string> fields;
    for (const auto& pair : data.bpair())
        fields[pair.key()] = pair.value();
    return fields;
}

/// The created avatars, photographed once for the whole suite, with the photographs' measures.
struct Creations {
    fs::path root;
    Sitting photoA;     ///< front.png and side.png.
    Sitting photoSideB; ///< front.png and side-b.png: the profile read with front.png's scale, as creation reads it.
    Sitting created;    ///< From front.png and side.png.
    Sitting createdB;   ///< From front.png and side-b.png.
    Sitting standard;   ///< The head with no face shape, in the standard complexion.
    Sitting reloaded;   ///< The avatar created from front.png and side.png, in a fresh module after its upload.
    /// On front.png: a mark on her left cheek, which the picture shows on its right, and where its mirror image
    /// would lie. On side.png: one on the flank in front of her ear, which only that photograph shows squarely. The
    /// avatar created from the marked photographs is in "marked".
    Mark frontMark, mirroredMark, sideMark;
    std::string id;
    std::map<std::string, std::string> createA, createB, reloadRequests;
    std::string storedRecord;
    /// Why the avatars could not be made or measured, when they could not.
    std::string failure;
};

class LikenessTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_made = new Creations;
        try {
            Make(*s_made);
        } catch (const std::exception& error) {
            s_made->failure = error.what();
        }
    }

    static void Make(Creations& made) {
        made.root = fs::temp_directory_path() / fmt::format("likeness-{}", getpid());
        fs::remove_all(made.root);
        const auto run = [root = made.root](const std::string& name, const std::string& arguments) {
            return std::async(std::launch::async, [=] { Photograph(root / name, arguments); });
        };
        const fs::path kept = made.root / "server-a";
        auto a = run("a", "--create " + Quoted("front.png") + " " + Quoted("side.png") +
                              " --upload --requests --data '" + kept.string() + "'");
        auto sideB = run("a-side-b", "--create " + Quoted("front.png") + " " + Quoted("side-b.png"));
        auto b = run("b", "--create " + Quoted("front-b.png") + " " + Quoted("side-b.png") + " --upload --requests");
        auto marked = MarkPhotographs(made, run);
        a.get();
        // A fresh module over the same server and the same cache, logging in with the new avatar.
        std::ifstream(made.root / "a/avatar-id") >> made.id;
        auto reload = run("reloaded", "--sitter '" + made.id + "' --requests --data '" + kept.string() + "'");
        auto standard = run("standard", "--sitter standard");
        for (auto* job : {&sideB, &b, &marked, &reload, &standard})
            job->get();

        const tessil::RgbImage front = test::Photo("front.png");
        made.photoA = Measured("front.png and side.png", front, test::Photo("side.png"));
        made.photoSideB = Measured("side-b.png", front, test::Photo("side-b.png"), &made.photoA.analysis);
        made.created = Measured(made.root / "a");
        made.createdB = Measured(made.root / "a-side-b");
        made.standard = Measured(made.root / "standard");
        made.reloaded = Measured(made.root / "reloaded");
        made.createA = RequestsByMessage(made.root / "a");
        made.createB = RequestsByMessage(made.root / "b");
        made.reloadRequests = RequestsByMessage(made.root / "reloaded");
        const tessil::Bytes stored = test::ReadBytes(kept / "server/avatars" / (made.id + ".pb"));
        made.storedRecord.assign(stored.begin(), stored.end());
    }

    /// Places the marks by the photographs' own analyses, and starts the creation from the marked copies.
    template <class Run>
    static std::future<void> MarkPhotographs(Creations& made, const Run& run) {
        const tessil::RgbImage front = test::Photo("front.png");
        const tessil::RgbImage side = test::Photo("side.png");
        const tessil::FrontResult analysis = test::Front(front);
        const tessil::SideResult profile = tessil::AnalyseSide(side, analysis);
        if (analysis.code != DetectionCode::Ok || profile.code != DetectionCode::Ok)
            throw std::runtime_error("the stand-in photographs do not pass their analyses");
        const tessil::Landmarks& p = analysis.points;
        const float middle = (Vec(p[27]).x + Vec(p[28]).x + Vec(p[29]).x + Vec(p[30]).x) / 4;
        made.frontMark = {(Vec(p[14]) + Vec(p[35]) + Vec(p[46])) / 3.0f, EyeDistance(p) / 12};
        made.mirroredMark = {{2 * middle - made.frontMark.centre.x, made.frontMark.centre.y}, made.frontMark.radius};
        const float height = Vec(p[8]).y - Vec(p[27]).y;
        const glm::vec2 nasion = Vec(profile.points[static_cast<size_t>(ProfilePoint::Nasion)]);
        made.sideMark = {nasion + glm::vec2(-static_cast<float>(profile.facing) * 0.64f * height, 0.25f * height),
                         height / 26};
        const fs::path frontFile = made.root / "marked-front.png";
        const fs::path sideFile = made.root / "marked-side.png";
        fs::create_directories(made.root);
        test::WritePicture(Marked(front, made.frontMark), frontFile);
        test::WritePicture(Marked(side, made.sideMark), sideFile);
        return run("marked", "--create '" + frontFile.string() + "' '" + sideFile.string() + "'");
    }

    static void TearDownTestSuite() {
        if (!std::getenv("CORVANTA_TEST_PICTURES"))
            fs::remove_all(s_made->root);
        else
            std::printf("the portraits are in %s\n", s_made->root.c_str());
        delete s_made;
    }

    void SetUp() override { ASSERT_EQ(s_made->failure, ""); }

    static const Creations& Made() { return *s_made; }

private:
    static Creations* s_made;
};

Creations* LikenessTest::s_made = nullptr;

void AtMost(const char* what, double figure, double bound) {
    std::printf("  %s: %.4f, at most %.4f\n", what, figure, bound);
    EXPECT_LE(figure, bound) << what;
}

void AtLeast(const char* what, double figure, double bound) {
    std::printf("  %s: %.4f, at least %.4f\n", what, figure, bound);
    EXPECT_GE(figure, bound) << what;
}

/// The created avatar within `bound`, the standard face at least `apart`, and the first at most half the second.
void NearAndApart(double created, double standard, double bound, double apart) {
    AtMost("created", created, bound);
    AtLeast("standard", standard, apart);
    AtMost("created against half the standard", created, 0.5 * standard);
}

TEST_F(LikenessTest, FrontLandmarksOfTheCreatedFaceLieNearThePhotographsAndFarFromTheStandardFaces) {
    const Creations& made = Made();
    const double created = FrontDistance(made.created.points, made.photoA.points);
    const double standard = FrontDistance(made.standard.points, made.photoA.points);
    std::printf("front landmarks from front.png, in its eye distances:\n");
    NearAndApart(created, standard, 0.05, 0.08);
    AtMost("created with side-b.png", FrontDistance(made.createdB.points, made.photoA.points), 0.05);
}

TEST_F(LikenessTest, TheCreatedProfileFollowsTheSidePhotograph) {
    const Creations& made = Made();
    std::printf("profile from side.png, in its nasion-to-chin heights:\n");
    const double created = ProfileDistance(made.created.profile, made.photoA.profile, true);
    const double standard = ProfileDistance(made.standard.profile, made.photoA.profile);
    NearAndApart(created, standard, 0.03, 0.06);
}

TEST_F(LikenessTest, AnotherSidePhotographGivesAnotherProfile) {
    const Creations& made = Made();
    const double toOther = ProfileDistance(made.createdB.profile, made.photoA.profile);
    std::printf("profile created with side-b.png, %.4f from side.png:\n", toOther);
    AtMost("from side-b.png, against half that", ProfileDistance(made.createdB.profile, made.photoSideB.profile, true),
           0.5 * toOther);
}

TEST_F(LikenessTest, TheCheeksHaveThePhotographsColour) {
    const Creations& made = Made();
    const glm::vec3 photo = CheekColour(made.photoA);
    const glm::vec3 created = CheekColour(made.created);
    const glm::vec3 standard = CheekColour(made.standard);
    std::printf("cheeks: photograph (%.0f, %.0f, %.0f), created (%.0f, %.0f, %.0f), standard (%.0f, %.0f, %.0f); "
                "the largest difference of a channel:\n",
                photo.r, photo.g, photo.b, created.r, created.g, created.b, standard.r, standard.g, standard.b);
    AtMost("created", ColourDistance(created, photo), 12);
    const float fromStandard = ColourDistance(standard, photo);
    std::printf("  standard: %.1f, more than 30\n", fromStandard);
    EXPECT_GT(fromStandard, 30);
}

TEST_F(LikenessTest, AMarkOnOneSideOfAPhotographIsOnThatSideOfTheCreatedFace) {
    // Each portrait of the avatar made from the marked photographs against the same portrait of the one made from
    // the photographs as they are.
    const Creations& made = Made();
    const auto shade = [&](const char* portrait, const Mark& mark) {
        const auto picture = [&](const char* folder) {
            return tessil::DecodePhoto(test::ReadBytes(made.root / folder / portrait)).value();
        };
        return Brightness(picture("marked"), mark) / Brightness(picture("a"), mark);
    };
    const double front = shade("front.png", made.frontMark);
    const double mirrored = shade("front.png", made.mirroredMark);
    const double side = shade("side.png", made.sideMark);
    std::printf("brightness against the unmarked avatar's, the marks' %.2f: front portrait %.3f at the mark, %.3f at "
                "its mirror image; profile %.3f at the mark\n",
                kMarkShade, front, mirrored, side);
    EXPECT_LT(front, 0.93);
    EXPECT_GT(mirrored, 0.97);
    EXPECT_LT(side, 0.93);
}

TEST_F(LikenessTest, TheUploadedAvatarComesBackFromTheCacheWithTheSameFace) {
    const Creations& made = Made();
    ASSERT_FALSE(made.id.empty());
    // The photo tool fails unless the login with the new id answers {"resultCode": 0}.
    // The same cameras stand where the same head puts them, so the landmarks are compared where they lie.
    std::printf("landmarks after the upload, in eye distances from before it:\n");
    AtMost("moved", FrontDistance(made.reloaded.points, made.created.points, false), 0.01);

    // Every byte field that the server holds, the module names with the CRC of what it has cached, so that the
    // server sends none of them.
    tessil::schema::AvatarData stored;
    ASSERT_TRUE(stored.ParsePartialFromString(made.storedRecord));
    ASSERT_TRUE(made.reloadRequests.contains("20001"));
    tessil::schema::RequireGetAvatar get;
    ASSERT_TRUE(get.ParseFromString(made.reloadRequests.at("20001")));
    EXPECT_EQ(get.avatarid(), made.id);
    std::map<int32_t, uint32_t> cached;
    for (const auto& pair : get.fieldcrc())
        cached[pair.key()] = pair.value();
    ASSERT_FALSE(stored.bpair().empty());
    for (const auto& [key, bytes] : ByteFields(stored)) {
        EXPECT_EQ(cached[key], crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()))
            << "field " << key << " is downloaded again";
    }
}

TEST_F(LikenessTest, TheTwoSittersUploadDifferentHeadsAndTextures) {
    const Creations& made = Made();
    ASSERT_TRUE(made.createA.contains("20000"));
    ASSERT_TRUE(made.createB.contains("20000"));
    // Read as the server reads it: a byte field without bytes comes as a pair without a value.
    tessil::schema::RequireCreateAvatar a, b;
    ASSERT_TRUE(a.ParsePartialFromString(made.createA.at("20000")));
    ASSERT_TRUE(b.ParsePartialFromString(made.createB.at("20000")));
    const auto fieldsA = ByteFields(a.avatardata());
    const auto fieldsB = ByteFields(b.avatardata());
    for (const int32_t key : {3, 5}) {
        ASSERT_TRUE(fieldsA.contains(key) && fieldsB.contains(key)) << key;
        EXPECT_FALSE(fieldsA.at(key).empty()) << key;
        EXPECT_NE(fieldsA.at(key), fieldsB.at(key)) << key;
    }
}

} // namespace
