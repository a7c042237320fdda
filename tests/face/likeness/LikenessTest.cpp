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

/// A profile as this test reads it, with nothing of the module's side analysis: nasion, nose tip, subnasale, upper
/// lip, lips' meeting, lower lip, chin front and chin bottom, in pixels.
using Profile = std::array<glm::vec2, 8>;

/// How far a pixel must differ in a channel from the backdrop a few columns in front of it to be the head's.
constexpr int kAgainstBackdrop = 30;
constexpr int kBackdropLead = 6;

/// The silhouette's front edge, row by row, of a head that looks to the picture's left: the first column that stands
/// out from the backdrop just before it, which changes far too slowly across those few columns to pass the
/// threshold; -1 in a row of backdrop alone.
std::vector<int> FrontEdge(const tessil::RgbImage& picture) {
    std::vector<int> edge(picture.height, -1);
    for (size_t y = 0; y < picture.height; ++y) {
        for (size_t x = kBackdropLead; x < picture.width && edge[y] < 0; ++x) {
            const uint8_t* here = test::PixelAt(picture, static_cast<double>(x), static_cast<double>(y));
            const uint8_t* before =
                test::PixelAt(picture, static_cast<double>(x - kBackdropLead), static_cast<double>(y));
            for (int c = 0; c < 3; ++c)
                if (std::abs(here[c] - before[c]) > kAgainstBackdrop)
                    edge[y] = static_cast<int>(x);
        }
    }
    return edge;
}

/// The row between `from` and `to` whose edge lies furthest in front of the chord between theirs (`ahead`), or
/// furthest behind it; the middle one of a run of rows that tie.
int Furthest(const std::vector<int>& edge, int from, int to, bool ahead) {
    if (from < 0 || to >= static_cast<int>(edge.size()) || to <= from || edge[from] < 0 || edge[to] < 0)
        throw std::runtime_error("the profile's outline is broken");
    double best = -1e9;
    int first = from, last = from;
    for (int y = from; y <= to; ++y) {
        if (edge[y] < 0)
            continue;
        const double chord = edge[from] + static_cast<double>(edge[to] - edge[from]) * (y - from) / (to - from);
        const double out = ahead ? chord - edge[y] : edge[y] - chord;
        if (out > best)
            best = out, first = last = y;
        else if (out == best && last == y - 1)
            last = y;
    }
    return (first + last) / 2;
}

/// The profile's points from its front edge. The nose's tip is the edge's foremost row; the forehead the furthest in
/// front of the chord from the head's top to the tip, and the nasion the deepest behind the chord from there to the
/// tip. The neck is the edge's hindmost column within three nose heights below the tip, and the chin bottom where the
/// underside crosses the column 0.6 of the way back from the tip to it. The points between lie furthest in front of
/// or behind the chord over a window, in nasion-to-chin heights H, from the point before: the subnasale behind over
/// 0.3 H, the upper lip in front over 0.25 H, the lips' meeting behind and the lower lip in front over 0.15 H each;
/// the chin's front is the foremost row from 0.1 H below the lower lip down to the chin bottom.
Profile ProfileOf(const std::string& name, const tessil::RgbImage& side) {
    const std::vector<int> edge = FrontEdge(side);
    const auto rows = static_cast<int>(edge.size());
    int top = -1, tip = -1;
    for (int y = 0; y < rows; ++y) {
        if (edge[y] < 0)
            continue;
        if (top < 0)
            top = y;
        if (tip < 0 || edge[y] < edge[tip])
            tip = y;
    }
    if (tip < 0)
        throw std::runtime_error(name + ": no head against the backdrop");
    // The middle of the foremost rows.
    int tipEnd = tip;
    while (tipEnd + 1 < rows && edge[tipEnd + 1] == edge[tip])
        ++tipEnd;
    tip = (tip + tipEnd) / 2;
    const int forehead = Furthest(edge, top, tip, true);
    const int nasion = Furthest(edge, forehead, tip, false);
    const int low = std::min(tip + 3 * (tip - nasion), rows - 1);
    int neck = edge[tip];
    for (int y = tip; y <= low; ++y)
        neck = std::max(neck, edge[y]);
    const int column = edge[tip] + static_cast<int>(std::lround(0.6 * (neck - edge[tip])));
    int chin = tip;
    while (chin + 1 <= low && edge[chin + 1] >= 0 && edge[chin + 1] <= column)
        ++chin;
    const double height = chin - nasion;
    const auto window = [&](int from, double share) { return std::min(from + static_cast<int>(share * height), chin); };
    const int subnasale = Furthest(edge, tip, window(tip, 0.3), false);
    const int upperLip = Furthest(edge, subnasale, window(subnasale, 0.25), true);
    const int lipsMeet = Furthest(edge, upperLip, window(upperLip, 0.15), false);
    const int lowerLip = Furthest(edge, lipsMeet, window(lipsMeet, 0.15), true);
    int chinFront = window(lowerLip, 0.1);
    for (int y = chinFront; y <= chin; ++y)
        if (edge[y] < edge[chinFront])
            chinFront = y;
    const auto at = [&](int y) { return glm::vec2(static_cast<float>(edge[y]), static_cast<float>(y)); };
    return {at(nasion),   at(tip),      at(subnasale), at(upperLip),
            at(lipsMeet), at(lowerLip), at(chinFront), {static_cast<float>(column), static_cast<float>(chin)}};
}

/// A portrait pair: the front's landmarks, and the profile read from the side picture.
struct Sitting {
    tessil::RgbImage front;
    /// As the module reads the front.
    tessil::FrontResult analysis;
    /// The landmarks as measured: see Measured.
    tessil::Landmarks points;
    Profile profile;
};

constexpr std::array kBoxMoves{-2, 0, 2};
constexpr float kMoves = kBoxMoves.size() * kBoxMoves.size();

/// The measures need one face with all its landmarks and a profile; a portrait that the module's front check would
/// refuse, say as pitched, is still measured, and its code is reported.
Sitting Measured(const std::string& name, const tessil::RgbImage& front, const tessil::RgbImage& side) {
    const tessil::GreyImage grey = tessil::ToGrey(front);
    const tessil::FrontCheck check = tessil::CheckFront(grey);
    if (check.code != DetectionCode::Ok)
        throw std::runtime_error(fmt::format("{}: no face: code {}", name, static_cast<int>(check.code)));
    Sitting sitting{front, tessil::AnalyseFront(grey, check.box, test::SampleLandmarks()), {}, ProfileOf(name, side)};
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
    if (sitting.analysis.code != DetectionCode::Ok)
        std::printf("%s: the module's check gives %d for the front\n", name.c_str(),
                    static_cast<int>(sitting.analysis.code));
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

/// The mean distance of the profile's points from `photo`'s, in the photograph's nasion-to-chin heights, after laying
/// `seen`'s nasion on the photograph's and scaling it to the same height. With `print`, each point's offset is
/// printed, so that a miss can be traced to the points that make it.
double ProfileDistance(const Profile& seen, const Profile& photo, bool print = false) {
    const glm::vec2 from = seen.front();
    const glm::vec2 to = photo.front();
    const float height = photo.back().y - to.y;
    const float scale = height / (seen.back().y - from.y);
    double sum = 0;
    for (size_t p = 0; p < photo.size(); ++p) {
        const glm::vec2 laid = to + scale * (seen[p] - from);
        sum += glm::distance(laid, photo[p]);
        if (print) {
            const glm::vec2 off = (laid - photo[p]) / height;
            std::printf("    point %zu: across %+.4f, down %+.4f (photo %.0f,%.0f; seen %.0f,%.0f)\n", p, off.x, off.y,
                        photo[p].x, photo[p].y, seen[p].x, seen[p].y);
        }
    }
    return sum / static_cast<double>(photo.size()) / height;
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
    Sitting photoSideB; ///< front.png and side-b.png.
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
        made.photoSideB = Measured("side-b.png", front, test::Photo("side-b.png"));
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
