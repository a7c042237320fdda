#include "tessil/face/FaceTexture.h"

#include "tessil/api/document.h"
#include "tessil/assets/ResourceArchive.h"
#include "tessil/data/DataObject.h"
#include "tessil/gl/Texture.h"
#include "tests/support/GraphicsTest.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtx/component_wise.hpp>

#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using tessil::kFaceTextureSize;

fs::path Sample() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "sample";
}

/// Standard data of the sample package.
enum class Standard : uint32_t { Eyes = 4, GenerationHead = 8 };

tessil::Mesh StandardMesh(Standard kind) {
    const fs::path file = Sample() / "package/streaming/corvanta/kolmar/ad/sa_agl3.bytes";
    if (!fs::exists(file))
        throw std::runtime_error("Build the target \"sample\" first.");
    const std::string bytes = test::ReadFile(file);
    tessil::ResourceArchive archive;
    if (!tessil::Load(archive, tessil::DataChunk(tessil::Bytes(bytes.begin(), bytes.end()))))
        throw std::runtime_error("the sample's archive does not load");
    const tessil::Ptr<tessil::DataChunk> mesh =
        archive.Find(tessil::ResourceArchive::StandardDataName(static_cast<uint32_t>(kind), 0));
    tessil::DataObject<tessil::Mesh> object;
    if (!mesh || !tessil::Load(object, *mesh))
        throw std::runtime_error("the sample's archive lacks a mesh");
    return object.value();
}

/// The portrait's camera: 720 x 960, 36 degrees from top to bottom.
tessil::PhotoCamera LookingAt(glm::vec3 eye, glm::vec3 target) {
    tessil::PhotoCamera camera;
    camera.view = glm::lookAt(eye, target, glm::vec3(0, 1, 0));
    camera.focal = 480 / std::tan(glm::radians(18.0f));
    camera.centre = {360, 480};
    return camera;
}

using Colour = glm::vec3;

/// A colour of the head's layout and a light over its normals.
struct Scene {
    std::function<Colour(glm::vec2 uv)> albedo;
    std::function<float(glm::vec3 normal)> light;
};

constexpr Colour kBackdrop{150, 160, 175};

/// What a camera sees: the nearest surface at each pixel centre, its colour in the light. Records which layout point
/// each pixel shows.
struct Photograph {
    tessil::RgbImage image{720, 960, tessil::Bytes(size_t{720} * 960 * 3)};
    std::vector<float> depth = std::vector<float>(size_t{720} * 960, std::numeric_limits<float>::infinity());
    std::vector<glm::vec2> uv = std::vector<glm::vec2>(size_t{720} * 960, glm::vec2(-1));
    std::vector<glm::vec3> normal = std::vector<glm::vec3>(size_t{720} * 960);
};

Photograph Photograph(const tessil::Mesh& head, const tessil::PhotoCamera& camera, const Scene& scene) {
    struct Photograph photo;
    const auto& positions = head.channels.vertices;
    const auto& normals = head.channels.normals;
    for (const auto& indices : head.subMeshes) {
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            std::array<glm::vec3, 3> screen;
            for (int k = 0; k < 3; ++k) {
                const glm::vec3 p = positions[size_t(indices[i + k])];
                const tessil::FacePoint at = camera.Project(p);
                screen[k] = {at.x, at.y, -(camera.view * glm::vec4(p, 1)).z};
            }
            const float area = (screen[1].x - screen[0].x) * (screen[2].y - screen[0].y) -
                               (screen[1].y - screen[0].y) * (screen[2].x - screen[0].x);
            if (std::abs(area) < 1e-9f)
                continue;
            const int x0 = std::max(0, int(std::min({screen[0].x, screen[1].x, screen[2].x})));
            const int x1 = std::min(719, int(std::max({screen[0].x, screen[1].x, screen[2].x})));
            const int y0 = std::max(0, int(std::min({screen[0].y, screen[1].y, screen[2].y})));
            const int y1 = std::min(959, int(std::max({screen[0].y, screen[1].y, screen[2].y})));
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    const glm::vec2 p{x + 0.5f, y + 0.5f};
                    const auto edge = [&](int a, int b) {
                        return ((screen[a].x - p.x) * (screen[b].y - p.y) - (screen[a].y - p.y) * (screen[b].x - p.x)) /
                               area;
                    };
                    const glm::vec3 w{edge(1, 2), edge(2, 0), 0};
                    const glm::vec3 weights{w.x, w.y, 1 - w.x - w.y};
                    if (weights.x < 0 || weights.y < 0 || weights.z < 0)
                        continue;
                    const float depth = glm::dot(weights, glm::vec3(screen[0].z, screen[1].z, screen[2].z));
                    const size_t pixel = size_t(y) * 720 + size_t(x);
                    if (depth >= photo.depth[pixel])
                        continue;
                    photo.depth[pixel] = depth;
                    glm::vec2 uv(0);
                    glm::vec3 normal(0);
                    for (int k = 0; k < 3; ++k) {
                        uv += weights[k] * head.uvs[0][size_t(indices[i + k])];
                        normal += weights[k] * normals[size_t(indices[i + k])];
                    }
                    photo.uv[pixel] = uv;
                    photo.normal[pixel] = glm::normalize(normal);
                }
            }
        }
    }
    for (size_t pixel = 0; pixel < photo.uv.size(); ++pixel) {
        const Colour c =
            photo.uv[pixel].x < 0 ? kBackdrop : scene.albedo(photo.uv[pixel]) * scene.light(photo.normal[pixel]);
        for (int k = 0; k < 3; ++k)
            photo.image.bytes[pixel * 3 + size_t(k)] = uint8_t(std::lround(std::clamp(c[k], 0.0f, 255.0f)));
    }
    return photo;
}

Colour TexelAt(const tessil::Pixels& texture, glm::vec2 uv) {
    const auto x = std::min(size_t(uv.x * kFaceTextureSize), size_t{kFaceTextureSize - 1});
    const auto y = std::min(size_t(uv.y * kFaceTextureSize), size_t{kFaceTextureSize - 1});
    const uint8_t* p = &texture.bytes[(y * kFaceTextureSize + x) * 4];
    return {p[0], p[1], p[2]};
}

/// A texture in the head's layout, each texel `colour` at its centre.
tessil::Pixels Painted(const std::function<Colour(glm::vec2 uv)>& colour) {
    tessil::Pixels pixels{{kFaceTextureSize, kFaceTextureSize, tessil::PixelFormat::Rgba32, 1}, {}};
    pixels.bytes.reserve(size_t{kFaceTextureSize} * kFaceTextureSize * 4);
    for (size_t y = 0; y < kFaceTextureSize; ++y)
        for (size_t x = 0; x < kFaceTextureSize; ++x) {
            const Colour c = glm::round(colour((glm::vec2(x, y) + 0.5f) / float(kFaceTextureSize)));
            pixels.bytes.insert(pixels.bytes.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
        }
    return pixels;
}

tessil::Pixels Flat(Colour colour) {
    return Painted([&](glm::vec2) { return colour; });
}

/// For looking at: into the folder named by CORVANTA_TEST_PICTURES, when that is set.
void Save(const tessil::Pixels& texture, const std::string& name) {
    const char* folder = std::getenv("CORVANTA_TEST_PICTURES");
    if (!folder)
        return;
    const auto png = tessil::EncodePng(texture, true);
    std::ofstream(fs::path(folder) / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
}

/// The photograph's rows count from the top, a texture's from the bottom.
void Save(const tessil::RgbImage& image, const std::string& name) {
    tessil::Pixels pixels{{image.width, image.height, tessil::PixelFormat::Rgba32, 1}, {}};
    for (size_t y = image.height; y-- > 0;)
        for (size_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.bytes[(y * image.width + x) * 3];
            pixels.bytes.insert(pixels.bytes.end(), {p[0], p[1], p[2], 255});
        }
    Save(pixels, name);
}

class FaceTextureTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        head = new tessil::Mesh(StandardMesh(Standard::GenerationHead));
        for (const glm::vec3& p : StandardMesh(Standard::Eyes).channels.vertices)
            eyes += p;
        eyes /= float(StandardMesh(Standard::Eyes).vertexCount());
        glm::vec3 low(std::numeric_limits<float>::max());
        glm::vec3 high(std::numeric_limits<float>::lowest());
        for (const glm::vec3& p : head->channels.vertices) {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
        centre = (low + high) / 2.0f;
    }
    static void TearDownTestSuite() { delete head; }

    static tessil::FaceModel Model(Colour standard) {
        return {.head = *head, .lashes = {}, .standardFace = Flat(standard)};
    }

    static inline tessil::Mesh* head = nullptr;
    static inline glm::vec3 centre{};
    /// Between the eyes.
    static inline glm::vec3 eyes{};
};

/// The skin's own colour: a gentle pattern over the layout, so that a light left in shows as a departure from it.
Colour Skin(glm::vec2 uv) {
    const float wave = std::sin(uv.x * 8 * glm::pi<float>()) * std::sin(uv.y * 8 * glm::pi<float>());
    return Colour(180, 130, 110) + 14.0f * wave;
}

/// Brighter towards the upper left, as a soft box lights it.
float SoftBox(glm::vec3 normal) {
    return 0.75f + 0.25f * glm::dot(normal, glm::normalize(glm::vec3(-0.4f, 0.5f, 0.8f)));
}

/// The layout points that a photograph sees squarely along `axis` (towards the camera), away from the head's outline,
/// its holes and folds, where the texture fades to the fill towards what no photograph shows; of the pixels that
/// `where` takes, when given.
std::vector<glm::vec2> SquarelySeen(const struct Photograph& photo, glm::vec3 axis,
                                    const std::function<bool(size_t pixel)>& where = {}) {
    const auto inside = [&](size_t pixel) {
        const int x = int(pixel % 720);
        const int y = int(pixel / 720);
        for (int dy = -30; dy <= 30; dy += 3)
            for (int dx = -30; dx <= 30; dx += 3)
                if (const size_t near = size_t(std::clamp(y + dy, 0, 959)) * 720 + size_t(std::clamp(x + dx, 0, 719));
                    photo.uv[near].x < 0 || glm::dot(photo.normal[near], axis) < 0.5f)
                    return false;
        return true;
    };
    std::vector<glm::vec2> seen;
    for (size_t pixel = 0; pixel < photo.uv.size(); pixel += 7)
        if (photo.uv[pixel].x >= 0 && glm::dot(photo.normal[pixel], axis) > 0.85f && (!where || where(pixel)) &&
            inside(pixel))
            seen.push_back(photo.uv[pixel]);
    return seen;
}

/// What the front photograph sees squarely of the face, which lies round the layout's middle.
std::vector<glm::vec2> MiddleOfTheFace(const struct Photograph& front) {
    std::vector<glm::vec2> middle;
    for (const glm::vec2 uv : SquarelySeen(front, {0, 0, 1}))
        if (glm::length((uv - glm::vec2(0.5f)) / 0.2f) < 1)
            middle.push_back(uv);
    return middle;
}

/// The one number that the skin's colour is multiplied by at those points, fitted by least squares, and the largest
/// departure from it.
std::pair<float, float> GainOf(const tessil::Pixels& texture, const std::vector<glm::vec2>& seen,
                               const std::function<Colour(glm::vec2 uv)>& skin = Skin) {
    double product = 0;
    double square = 0;
    for (const glm::vec2 uv : seen) {
        product += glm::dot(TexelAt(texture, uv), skin(uv));
        square += glm::dot(skin(uv), skin(uv));
    }
    const auto gain = float(product / square);
    float worst = 0;
    for (const glm::vec2 uv : seen)
        worst = std::max(worst, glm::compMax(glm::abs(TexelAt(texture, uv) - gain * skin(uv))));
    return {gain, worst};
}

TEST_F(FaceTextureTest, RecoversTheSkinWithoutItsLightAndFillsWhatNoPhotographShows) {
    tessil::FittedHead fit;
    fit.front = LookingAt(centre + glm::vec3(0, 0, 0.6f), centre);
    const struct Photograph front = Photograph(*head, fit.front, {Skin, SoftBox});
    const tessil::FaceModel model = Model({120, 120, 200});
    const tessil::Pixels texture = tessil::MakeFaceTexture(front.image, {}, model, fit);
    Save(front.image, "synthetic-front");
    Save(texture, "synthetic-texture");
    ASSERT_EQ(texture.shape, (tessil::TextureShape{kFaceTextureSize, kFaceTextureSize}));

    // Where the photograph sees the skin squarely, the texture is the skin in the mean light of what it sees.
    double light = 0;
    double lit = 0;
    for (size_t pixel = 0; pixel < front.uv.size(); ++pixel) {
        if (front.uv[pixel].x >= 0 && front.normal[pixel].z > 0.5f) {
            light += SoftBox(front.normal[pixel]);
            ++lit;
        }
    }
    light /= lit;
    const std::vector<glm::vec2> seen = MiddleOfTheFace(front);
    ASSERT_GT(seen.size(), 1000u);
    const auto [gain, worst] = GainOf(texture, seen);
    EXPECT_NEAR(gain, light, 0.03);
    EXPECT_LE(worst, 5);
    Colour meanSkin(0);
    for (const glm::vec2 uv : seen)
        meanSkin += Skin(uv) / float(seen.size());

    // Nowhere a step between neighbouring texels: the skin varies by far less, and the fill meets it without an edge.
    float step = 0;
    const auto at = [&](size_t x, size_t y) {
        const uint8_t* p = &texture.bytes[(y * kFaceTextureSize + x) * 4];
        return Colour(p[0], p[1], p[2]);
    };
    for (size_t y = 0; y + 1 < kFaceTextureSize; ++y)
        for (size_t x = 0; x + 1 < kFaceTextureSize; ++x)
            step = std::max({step, glm::compMax(glm::abs(at(x + 1, y) - at(x, y))),
                             glm::compMax(glm::abs(at(x, y + 1) - at(x, y)))});
    EXPECT_LE(step, 3);

    // The back of the head, which the camera does not see, is the standard face in the skin's mean tone.
    size_t hidden = 0;
    for (size_t i = 0; i < head->vertexCount(); ++i) {
        if (head->channels.normals[i].z < -0.7f) {
            EXPECT_LE(glm::length(TexelAt(texture, head->uvs[0][i]) - gain * meanSkin), 8.0f) << i;
            ++hidden;
        }
    }
    EXPECT_GT(hidden, 20u);
}

TEST_F(FaceTextureTest, TheSidePhotographInTheFrontOnesToneServesWhatTheFrontSeesAtASlant) {
    tessil::FittedHead fit;
    fit.front = LookingAt(centre + glm::vec3(0, 0, 0.6f), centre);
    fit.side = LookingAt(centre + glm::vec3(0.6f, 0, 0), centre);
    const struct Photograph front = Photograph(*head, fit.front, {Skin, SoftBox});
    // Taken darker.
    const struct Photograph side = Photograph(*head, fit.side, {Skin, [](glm::vec3 n) { return 0.7f * SoftBox(n); }});
    const tessil::Pixels texture = tessil::MakeFaceTexture(front.image, side.image, Model({120, 120, 200}), fit);
    Save(side.image, "synthetic-side");
    Save(texture, "synthetic-texture-with-side");

    const float frontGain = GainOf(texture, MiddleOfTheFace(front)).first;
    const std::vector<glm::vec2> flank = SquarelySeen(side, {1, 0, 0});
    ASSERT_GT(flank.size(), 200u);
    const auto [sideGain, worst] = GainOf(texture, flank);
    EXPECT_NEAR(sideGain, frontGain, 0.04);
    EXPECT_LE(worst, 6);
}

/// Skin is lighter in the middle of the face than towards its sides, and the standard face shows it so too. A light
/// fitted as if the skin were one tone takes that for light falling off towards the sides and lifts the front
/// photograph where it sees the cheek at a slant, which is where the side photograph is measured against it.
TEST_F(FaceTextureTest, TheSidePhotographKeepsItsToneWhereTheSkinIsLighterInTheMiddle) {
    const auto middleLight = [](glm::vec2 uv) {
        return 1.1f - 0.2f * glm::smoothstep(0.05f, 0.3f, glm::length(uv - glm::vec2(0.5f)));
    };
    const auto skin = [&](glm::vec2 uv) { return Colour(180, 130, 110) * middleLight(uv); };
    tessil::FittedHead fit;
    fit.front = LookingAt(centre + glm::vec3(0, 0, 0.6f), centre);
    fit.side = LookingAt(centre + glm::vec3(0.6f, 0, 0), centre);
    const struct Photograph front = Photograph(*head, fit.front, {skin, SoftBox});
    const struct Photograph side = Photograph(*head, fit.side, {skin, [](glm::vec3 n) { return 0.7f * SoftBox(n); }});
    const auto standard = [&](glm::vec2 uv) { return Colour(120, 120, 200) * middleLight(uv); };
    const tessil::FaceModel model{.head = *head, .lashes = {}, .standardFace = Painted(standard)};
    const tessil::Pixels texture = tessil::MakeFaceTexture(front.image, side.image, model, fit);
    Save(texture, "synthetic-texture-lighter-middle");

    const float frontGain = GainOf(texture, MiddleOfTheFace(front), skin).first;
    const std::vector<glm::vec2> flank = SquarelySeen(side, {1, 0, 0});
    ASSERT_GT(flank.size(), 200u);
    const float sideGain = GainOf(texture, flank, skin).first;
    // Measured against the front as it is evened, the flank comes out some 11 per cent light; measured against it as
    // the standard face's changes of tone even it, within 4.
    EXPECT_NEAR(sideGain, frontGain, 0.06);
}

TEST_F(FaceTextureTest, ALightThatTheSidePhotographAloneShowsIsLeftOut) {
    tessil::FittedHead fit;
    fit.front = LookingAt(centre + glm::vec3(0, 0, 0.6f), centre);
    fit.side = LookingAt(centre + glm::vec3(0.6f, 0, 0), centre);
    const struct Photograph front = Photograph(*head, fit.front, {Skin, SoftBox});
    // A lamp beside the side camera lights a patch of the flank that the front camera does not see, too small for the
    // light's fit over the normals to follow.
    const glm::vec3 lamp = glm::normalize(glm::vec3(1, -0.2f, 0.1f));
    const auto lit = [&](glm::vec3 n) { return 1 + 0.5f * glm::smoothstep(0.95f, 0.99f, glm::dot(n, lamp)); };
    const struct Photograph side =
        Photograph(*head, fit.side, {Skin, [&](glm::vec3 n) { return 0.7f * SoftBox(n) * lit(n); }});
    const tessil::Pixels texture = tessil::MakeFaceTexture(front.image, side.image, Model({120, 120, 200}), fit);
    Save(side.image, "synthetic-side-lamp");
    Save(texture, "synthetic-texture-side-lamp");

    const float gain = GainOf(texture, MiddleOfTheFace(front)).first;
    float departure = 0;
    size_t inPatch = 0;
    for (size_t pixel = 0; pixel < side.uv.size(); pixel += 3) {
        if (side.uv[pixel].x >= 0 && glm::dot(side.normal[pixel], lamp) > 0.99f) {
            departure += glm::compMax(TexelAt(texture, side.uv[pixel]) - gain * Skin(side.uv[pixel]));
            ++inPatch;
        }
    }
    ASSERT_GT(inPatch, 50u);
    // Left in, the lamp lifts the patch's middle by some 44 levels; what the skin may stray by stays.
    EXPECT_LE(departure / float(inPatch), 28);
}

/// The studio's light on the side photograph is uneven by where the skin lies and not by how it faces, as the shade of
/// the jaw or of the hair is, which no fit over the normals follows. Where both photographs show the skin the gain
/// measures it unevenly, so that beyond, the side photograph's own departures from the standard face's slow changes
/// are taken for that light rather than for the skin's.
TEST_F(FaceTextureTest, ALightThatVariesAcrossTheSidePhotographIsLeftOutWhereTheSideAloneShowsTheSkin) {
    const auto skin = [](glm::vec2) { return Colour(180, 130, 110); };
    tessil::FittedHead fit;
    fit.front = LookingAt(centre + glm::vec3(0, 0, 0.6f), centre);
    fit.side = LookingAt(centre + glm::vec3(0.6f, 0, 0), centre);
    const struct Photograph front = Photograph(*head, fit.front, {skin, SoftBox});
    struct Photograph side = Photograph(*head, fit.side, {skin, [](glm::vec3 n) { return 0.7f * SoftBox(n); }});
    // Lighter and darker by up to a fifth, in patches some 160 pixels across, about 6 cm on the cheek.
    const auto shade = [](size_t pixel) {
        const float x = float(pixel % 720), y = float(pixel / 720);
        return 1 + 0.2f * std::sin(x * glm::pi<float>() / 160) * std::sin(y * glm::pi<float>() / 160);
    };
    for (size_t pixel = 0; pixel < side.uv.size(); ++pixel)
        if (side.uv[pixel].x >= 0)
            for (size_t k = 0; k < 3; ++k) {
                uint8_t& level = side.image.bytes[pixel * 3 + k];
                level = uint8_t(std::lround(std::clamp(float(level) * shade(pixel), 0.0f, 255.0f)));
            }
    const tessil::Pixels texture = tessil::MakeFaceTexture(front.image, side.image, Model({120, 120, 200}), fit);
    Save(side.image, "synthetic-side-uneven-light");
    Save(texture, "synthetic-texture-side-uneven-light");

    const float frontGain = GainOf(texture, MiddleOfTheFace(front), skin).first;
    // The flank as the side photograph sees it where the front one does not.
    const std::vector<glm::vec2> flank =
        SquarelySeen(side, {1, 0, 0}, [&](size_t pixel) { return side.normal[pixel].z < 0.2f; });
    ASSERT_GT(flank.size(), 200u);
    double departure = 0;
    for (const glm::vec2 uv : flank)
        departure += std::abs(TexelAt(texture, uv).r / (frontGain * skin(uv).r) - 1) / double(flank.size());
    // Left in as far as skin may stray, the patches take the flank some 6 per cent from its tone on average.
    EXPECT_LE(departure, 0.04);
}

TEST_F(FaceTextureTest, TheSameInputsGiveTheSameBytes) {
    tessil::FittedHead fit;
    fit.front = LookingAt(centre + glm::vec3(0, 0, 0.6f), centre);
    fit.side = LookingAt(centre + glm::vec3(0.6f, 0, 0), centre);
    const tessil::RgbImage front = Photograph(*head, fit.front, {Skin, SoftBox}).image;
    const tessil::RgbImage side = Photograph(*head, fit.side, {Skin, SoftBox}).image;
    const tessil::FaceModel model = Model({200, 150, 130});
    EXPECT_EQ(tessil::MakeFaceTexture(front, side, model, fit).bytes,
              tessil::MakeFaceTexture(front, side, model, fit).bytes);
}

TEST_F(FaceTextureTest, IsTakenThroughTheHeadWhereThePhotographsShowItNotWhereTheBuildPutsIt) {
    tessil::FittedHead fit;
    fit.front = LookingAt(centre + glm::vec3(0, 0, 0.6f), centre);
    const tessil::RgbImage front = Photograph(*head, fit.front, {Skin, SoftBox}).image;
    const tessil::FaceModel model = Model({200, 150, 130});
    const tessil::Pixels asPhotographed = tessil::MakeFaceTexture(front, {}, model, fit);
    // Moved down by 4 mm, some 10 pixels in the photograph, after the fit.
    fit.head.channels = head->channels;
    for (glm::vec3& p : fit.head.channels.vertices)
        p.y -= 0.004f;
    EXPECT_NE(tessil::MakeFaceTexture(front, {}, model, fit).bytes, asPhotographed.bytes);
    fit.photographed = head->channels.vertices;
    EXPECT_EQ(tessil::MakeFaceTexture(front, {}, model, fit).bytes, asPhotographed.bytes);
}

/// A card that hangs in front of the forehead as the lashes do before the lids, and shows darker than the skin but
/// still in its tone, which the photographed skin is judged by.
struct Card {
    tessil::Mesh lashes;
    tessil::RgbImage hidden;       ///< The photograph with the card before the skin.
    std::vector<glm::vec2> behind; ///< Well inside the card, where nothing fades in from around it.
    glm::ivec2 low{0}, high{0};    ///< Its corners in the photograph.
};

/// Before the forehead of `head`, a little above `eyes` and in the middle of `centre`: 5 mm before the tip of the
/// nose, or `overSkin` metres before the forehead at the card's middle, as near as lashes stand before the lids.
Card CardBefore(const struct Photograph& clean, const tessil::PhotoCamera& camera, const tessil::Mesh& head,
                glm::vec3 centre, glm::vec3 eyes, std::optional<float> overSkin = {}) {
    float front = std::numeric_limits<float>::lowest();
    for (const glm::vec3& p : head.channels.vertices)
        front = std::max(front, p.z);
    glm::vec3 middle{centre.x, eyes.y + 0.035f, front + 0.005f};
    if (overSkin) {
        // The camera looks along -z, so the skin lies its distance there below the camera's own z.
        const tessil::FacePoint at = camera.Project(middle);
        const float distance = clean.depth[size_t(at.y) * 720 + size_t(at.x)];
        middle.z = glm::vec3(glm::inverse(camera.view) * glm::vec4(0, 0, 0, 1)).z - distance + *overSkin;
    }
    Card card;
    card.lashes.channels.vertices = {middle + glm::vec3(-0.015f, -0.008f, 0), middle + glm::vec3(0.015f, -0.008f, 0),
                                     middle + glm::vec3(0.015f, 0.008f, 0), middle + glm::vec3(-0.015f, 0.008f, 0)};
    card.lashes.subMeshes = {{0, 1, 2, 0, 2, 3}};
    const tessil::FacePoint low = camera.Project(card.lashes.channels.vertices[3]);
    const tessil::FacePoint high = camera.Project(card.lashes.channels.vertices[1]);
    card.low = {int(low.x), int(low.y)};
    card.high = {int(high.x), int(high.y)};
    card.hidden = clean.image;
    for (int y = card.low.y; y <= card.high.y; ++y) {
        for (int x = card.low.x; x <= card.high.x; ++x) {
            const size_t pixel = size_t(y) * 720 + size_t(x);
            EXPECT_GE(clean.uv[pixel].x, 0) << "the card hangs before the head";
            for (size_t k = 0; k < 3; ++k)
                card.hidden.bytes[pixel * 3 + k] = uint8_t(0.7f * float(card.hidden.bytes[pixel * 3 + k]));
            if (y > card.low.y + 10 && y < card.high.y - 10 && x > card.low.x + 10 && x < card.high.x - 10)
                card.behind.push_back(clean.uv[pixel]);
        }
    }
    return card;
}

/// The front photograph with the card before the forehead, the camera that took it, and what it shows without.
struct Covered {
    tessil::FittedHead fit;
    struct Photograph clean;
    Card card;
};

class FaceTextureCardTest : public FaceTextureTest {
protected:
    static Covered CardBeforeTheForehead(std::optional<float> overSkin = {}) {
        Covered covered;
        covered.fit.front = LookingAt(centre + glm::vec3(0, 0, 0.6f), centre);
        covered.clean = Photograph(*head, covered.fit.front, {Skin, SoftBox});
        covered.card = CardBefore(covered.clean, covered.fit.front, *head, centre, eyes, overSkin);
        return covered;
    }
};

/// Far before the skin, and as near to it as most of the lashes stand before the lids: nearer than the fitted head may
/// lie behind what the camera sees of it and still count as seen.
TEST_F(FaceTextureCardTest, WhatTheLashesHideInAPhotographIsNotTakenFromIt) {
    for (const std::optional<float> overSkin : {std::optional<float>(), std::optional<float>(0.003f)}) {
        SCOPED_TRACE(overSkin ? "3 mm before the skin" : "before the nose");
        auto [fit, clean, card] = CardBeforeTheForehead(overSkin);
        ASSERT_GT(card.behind.size(), 100u);
        tessil::FaceModel model = Model({200, 150, 130});
        model.lashes = card.lashes;
        const tessil::Pixels seen = tessil::MakeFaceTexture(clean.image, {}, model, fit);
        const auto departure = [&](const tessil::Pixels& texture) {
            float sum = 0;
            for (const glm::vec2 uv : card.behind)
                sum += glm::compMax(glm::abs(TexelAt(texture, uv) - TexelAt(seen, uv)));
            return sum / float(card.behind.size());
        };
        // Taken from the card's pixels, the skin behind it would be a third darker.
        EXPECT_GT(departure(tessil::MakeFaceTexture(card.hidden, {}, model, fit)), 25);
        fit.photographedLashes = model.lashes.channels.vertices;
        EXPECT_LT(departure(tessil::MakeFaceTexture(card.hidden, {}, model, fit)), 12);
    }
}

/// The standard face's sockets are darker than its cheeks, and the skin that a photograph shows around the lids need
/// not be: what the lashes hide is filled in the tone of the skin around it, not in the face's mean one, which would
/// leave a dark band between lid and brow.
TEST_F(FaceTextureCardTest, WhatTheLashesHideIsFilledInTheToneOfTheSkinAroundIt) {
    auto [fit, clean, card] = CardBeforeTheForehead();
    ASSERT_GT(card.behind.size(), 100u);

    // A standard face darker by a quarter over a wide patch around the card, the darkening fading in slowly enough
    // that none of it counts as a feature.
    glm::vec2 middle(0);
    for (const glm::vec2 uv : card.behind)
        middle += uv / float(card.behind.size());
    float reach = 0;
    for (const glm::vec2 uv : card.behind)
        reach = std::max(reach, glm::length(uv - middle) * float(kFaceTextureSize));
    tessil::Pixels standard = Flat({200, 150, 130});
    for (size_t y = 0; y < kFaceTextureSize; ++y) {
        for (size_t x = 0; x < kFaceTextureSize; ++x) {
            const float away = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - middle * float(kFaceTextureSize));
            const float dark = 1 - 0.25f * (1 - glm::smoothstep(reach + 40, reach + 140, away));
            uint8_t* p = &standard.bytes[(y * kFaceTextureSize + x) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(std::lround(dark * float(p[k])));
        }
    }
    tessil::FaceModel model = Model({});
    model.standardFace = standard;
    model.lashes = card.lashes;
    fit.photographedLashes = model.lashes.channels.vertices;
    const tessil::Pixels texture = tessil::MakeFaceTexture(card.hidden, {}, model, fit);
    Save(texture, "synthetic-texture-dark-sockets");

    // The photographed skin fades into the fill over a band around the card: the band, just above and below the
    // card, and the skin beyond it, each against the skin's own colour, which varies across the face.
    const auto gainOver = [&](int from, int to) {
        double taken = 0;
        double own = 0;
        for (const int y0 : {card.low.y - to, card.high.y + from}) {
            for (int y = y0; y < y0 + (to - from); ++y) {
                for (int x = card.low.x; x <= card.high.x; ++x) {
                    const glm::vec2 uv = clean.uv[size_t(y) * 720 + size_t(x)];
                    taken += glm::compAdd(TexelAt(texture, uv));
                    own += glm::compAdd(Skin(uv));
                }
            }
        }
        return taken / own;
    };
    const double band = gainOver(2, 20);
    const double skin = gainOver(32, 44);
    // In the face's mean tone, the fill would darken the band by some 15 per cent.
    EXPECT_NEAR(band / skin, 1, 0.03) << band << " against " << skin;
}

TEST_F(FaceTextureTest, ACopyOfAModelChangedAfterItsFirstTextureDrawsFromItsOwnStandardFace) {
    // Without photographs the texture is the standard face itself.
    const tessil::FaceModel model = Model({200, 150, 130});
    EXPECT_EQ(tessil::MakeFaceTexture({}, {}, model, {}).bytes, Flat({200, 150, 130}).bytes);
    tessil::FaceModel changed = model;
    changed.standardFace = Flat({10, 20, 30});
    EXPECT_EQ(tessil::MakeFaceTexture({}, {}, changed, {}).bytes, Flat({10, 20, 30}).bytes);
    EXPECT_EQ(tessil::MakeFaceTexture({}, {}, model, {}).bytes, Flat({200, 150, 130}).bytes);
}

/// The stand-in photographs taken of the standard head from where the portrait's camera stands: 0.6 m in front of
/// the eyes and at their height, and as far to the side.
TEST_F(FaceTextureTest, TheStandInPhotographsMakeAFace) {
    const auto photo = [](const std::string& name) {
        const std::string bytes = test::ReadFile(Sample() / "photos" / name);
        return *tessil::DecodePhoto(tessil::ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    };
    tessil::FittedHead fit;
    fit.front = LookingAt(eyes + glm::vec3(0, 0, 0.6f), eyes);
    fit.side = LookingAt(eyes + glm::vec3(0.6f, 0, 0), eyes);
    const std::string face = test::ReadFile(Sample() / "package/resources/Face/callback_face.png");
    tessil::FaceModel model = Model({});
    model.standardFace =
        *tessil::DecodeImageFile(tessil::ByteView(reinterpret_cast<const uint8_t*>(face.data()), face.size()));
    const tessil::Pixels texture = tessil::MakeFaceTexture(photo("front.png"), photo("side.png"), model, fit);
    Save(texture, "stand-in-texture");
}

/// A flat face with an opening in its layout, as the mouth's, between two thin bands of lip.
struct Plate {
    tessil::FaceModel model;
    glm::vec2 mouth{0.5f, 0.45f}; ///< The opening's middle, in the layout.
    float halfWidth = 0.05f;      ///< Of the opening.
    float halfHeight = 0.005f;
    float lip = 0.008f;                                                          ///< How far each band reaches.
    tessil::PhotoCamera camera = LookingAt(glm::vec3(0, 0, 0.6f), glm::vec3(0)); ///< Straight at it.

    static constexpr float kMetresPerUv = 0.25f;
    bool InLips(glm::vec2 uv) const {
        const glm::vec2 d = (uv - mouth) / glm::vec2(halfWidth + 0.015f, halfHeight + lip);
        return glm::dot(d, d) < 1;
    }
};

/// `withLips`: the model names the lips' outline around the opening (landmarks 48 to 59) as a head's does.
Plate PlateWithAMouth(bool withLips) {
    Plate plate;
    tessil::Mesh& mesh = plate.model.head;
    constexpr int kCells = 80;
    constexpr float kCell = 0.005f;
    const auto vertex = [&](glm::vec2 uv) {
        mesh.uvs[0].push_back(uv);
        mesh.channels.vertices.push_back(glm::vec3((uv - glm::vec2(0.5f)) * Plate::kMetresPerUv, 0));
        mesh.channels.normals.push_back({0, 0, 1});
        return int32_t(mesh.channels.vertices.size() - 1);
    };
    for (int y = 0; y <= kCells; ++y)
        for (int x = 0; x <= kCells; ++x)
            vertex(glm::vec2(0.3f) + kCell * glm::vec2(x, y));
    std::vector<int32_t> triangles;
    for (int y = 0; y < kCells; ++y) {
        for (int x = 0; x < kCells; ++x) {
            const glm::vec2 middle = glm::vec2(0.3f) + kCell * glm::vec2(x + 0.5f, y + 0.5f);
            if (std::abs(middle.x - plate.mouth.x) < plate.halfWidth &&
                std::abs(middle.y - plate.mouth.y) < plate.halfHeight)
                continue;
            const int32_t corner = y * (kCells + 1) + x;
            triangles.insert(triangles.end(), {corner, corner + 1, corner + kCells + 2, corner, corner + kCells + 2,
                                               corner + kCells + 1});
        }
    }
    mesh.subMeshes = {triangles};
    if (withLips) {
        // Points of the outline apart from the triangles: only their places in the layout count.
        for (size_t k = 48; k < 60; ++k) {
            const float angle = 2 * glm::pi<float>() * float(k - 48) / 12;
            plate.model.points[k] =
                vertex(plate.mouth + glm::vec2(plate.halfWidth + 0.015f, plate.halfHeight + plate.lip) * 1.05f *
                                         glm::vec2(std::cos(angle), std::sin(angle)));
        }
    }
    // The standard lips are striped, so that what comes from them shows; each stripe is a feature of the face.
    plate.model.standardFace = Flat({120, 120, 200});
    for (size_t y = 0; y < kFaceTextureSize; ++y) {
        for (size_t x = 0; x < kFaceTextureSize; ++x) {
            if (!plate.InLips((glm::vec2(x, y) + 0.5f) / float(kFaceTextureSize)))
                continue;
            uint8_t* p = &plate.model.standardFace.bytes[(y * kFaceTextureSize + x) * 4];
            const Colour c = x % 4 < 2 ? Colour(220, 60, 80) : Colour(90, 30, 160);
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(c[k]);
        }
    }
    return plate;
}

/// How far the texture's colour lies from `lips` over the opening, clear of its ends and edges, on average; the
/// largest difference of a channel.
double OpeningDeparture(const tessil::Pixels& texture, const Plate& plate, const Colour& lips) {
    double departure = 0;
    size_t texels = 0;
    for (float x = -0.04f; x <= 0.04f; x += 0.5f / kFaceTextureSize) {
        for (float y = -plate.halfHeight + 1.5f / kFaceTextureSize; y < plate.halfHeight - 1.5f / kFaceTextureSize;
             y += 1.0f / kFaceTextureSize) {
            departure += glm::compMax(glm::abs(TexelAt(texture, plate.mouth + glm::vec2(x, y)) - lips));
            ++texels;
        }
    }
    return departure / double(texels);
}

/// The mouth's opening is no edge of what the photograph shows: the thin bands of lip beside it keep the photographed
/// colour, where the skin would stop short of a gap by more than their width. What no photograph shows within the
/// outline, here the opening itself, takes the photographed lips' colour too, not the standard lips', so that a texture
/// read across the opening's edge meets lip on both sides.
TEST_F(FaceTextureTest, TheLipsBesideTheMouthsOpeningKeepThePhotographsColour) {
    constexpr Colour kLips{190, 90, 95};
    struct Departures {
        double bands = 0;
        double opening = 0;
    };
    const auto made = [&](bool withLips) {
        const Plate plate = PlateWithAMouth(withLips);
        tessil::FittedHead fit;
        fit.front = plate.camera;
        const auto albedo = [&](glm::vec2 uv) { return plate.InLips(uv) ? kLips : Skin(uv); };
        const struct Photograph photo =
            Photograph(plate.model.head, fit.front, {albedo, [](glm::vec3) { return 1.0f; }});
        const tessil::Pixels texture = tessil::MakeFaceTexture(photo.image, {}, plate.model, fit);
        Save(photo.image, withLips ? "synthetic-mouth" : "synthetic-mouth-unnamed");
        Save(texture, withLips ? "synthetic-mouth-texture" : "synthetic-mouth-texture-unnamed");
        // The middle of each band, across its width from the opening's edge to the outline.
        double departure = 0;
        size_t texels = 0;
        for (const float side : {-1.0f, 1.0f}) {
            for (float x = -0.02f; x <= 0.02f; x += 0.5f / kFaceTextureSize) {
                for (float away = 0.5f; away < 7; away += 1) {
                    const glm::vec2 uv =
                        plate.mouth + glm::vec2(x, side * (plate.halfHeight + away / kFaceTextureSize));
                    departure += glm::compMax(glm::abs(TexelAt(texture, uv) - kLips));
                    ++texels;
                }
            }
        }
        return Departures{departure / double(texels), OpeningDeparture(texture, plate, kLips)};
    };
    // From the standard lips, the bands and the opening are striped some 70 levels away from the photographed colour.
    const Departures unnamed = made(false);
    const Departures named = made(true);
    EXPECT_GT(unnamed.bands, 40);
    EXPECT_GT(unnamed.opening, 40);
    EXPECT_LT(named.bands, 15);
    EXPECT_LT(named.opening, 10);
}

/// A closed mouth's lips meet in a dark seam, which a photograph shows along the opening's edges. What no photograph
/// shows within the outline takes the colour of the lips' body: taken from the seam beside it, the inner faces, seen
/// between the lips in profile, would come out as a dark slit.
TEST_F(FaceTextureTest, WhatNoPhotographShowsBetweenTheLipsTakesTheLipsColourNotTheirMeetingLines) {
    constexpr Colour kLips{190, 90, 95};
    constexpr Colour kSeam{60, 25, 30};
    const Plate plate = PlateWithAMouth(true);
    tessil::FittedHead fit;
    fit.front = plate.camera;
    // Two texels of each lip along the opening, a pixel of the photograph.
    const auto onSeam = [&](glm::vec2 uv) {
        return std::abs(uv.y - plate.mouth.y) < plate.halfHeight + 2.0f / kFaceTextureSize;
    };
    const auto albedo = [&](glm::vec2 uv) { return plate.InLips(uv) ? onSeam(uv) ? kSeam : kLips : Skin(uv); };
    const struct Photograph photo = Photograph(plate.model.head, fit.front, {albedo, [](glm::vec3) { return 1.0f; }});
    const tessil::Pixels texture = tessil::MakeFaceTexture(photo.image, {}, plate.model, fit);
    Save(texture, "synthetic-mouth-seam-texture");
    const double opening = OpeningDeparture(texture, plate, kLips);
    std::printf("opening %.1f levels from the lips' colour, the seam %.0f\n", opening,
                glm::compMax(glm::abs(kSeam - kLips)));
    // Carried in from the seam, the opening came out some 85 levels from the lips' colour. The fixture's lips are
    // thin, a quarter of each band seam, and what the photograph blurs of the seam into them stays in their tone.
    EXPECT_LT(opening, 50);
}

/// Adds white light to the photograph within `radius` pixels of `at`, fading out towards its edge, as a lamp's
/// reflection on glossy skin does.
void Highlight(tessil::RgbImage& image, glm::vec2 at, float radius, float strength) {
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const float away = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - at) / radius;
            if (away >= 1)
                continue;
            uint8_t* p = &image.bytes[(size_t{y} * image.width + x) * 3];
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(std::min(255.0f, float(p[k]) + strength * (1 - away * away)));
        }
    }
}

/// The photograph's own shine is no colour of the skin: the renderer's gloss puts it back. A highlight on the nose's
/// tip leaves the texture as it is without it.
TEST_F(FaceTextureTest, AHighlightInThePhotographIsNotTakenForTheSkinsColour) {
    tessil::FittedHead fit;
    fit.front = LookingAt(centre + glm::vec3(0, 0, 0.6f), centre);
    const struct Photograph clean = Photograph(*head, fit.front, {Skin, SoftBox});
    const tessil::FaceModel model = Model({200, 150, 130});
    // The nose's tip stands out furthest towards the camera.
    size_t tip = 0;
    for (size_t i = 0; i < head->vertexCount(); ++i)
        if (head->channels.vertices[i].z > head->channels.vertices[tip].z)
            tip = i;
    const tessil::FacePoint at = fit.front.Project(head->channels.vertices[tip]);
    tessil::RgbImage shiny = clean.image;
    Highlight(shiny, {at.x, at.y}, 10, 70);
    Save(shiny, "synthetic-front-highlight");
    const tessil::Pixels without = tessil::MakeFaceTexture(clean.image, {}, model, fit);
    const tessil::Pixels with = tessil::MakeFaceTexture(shiny, {}, model, fit);
    double photographed = 0;
    double taken = 0;
    size_t pixels = 0;
    for (int y = int(at.y) - 5; y <= int(at.y) + 5; ++y) {
        for (int x = int(at.x) - 5; x <= int(at.x) + 5; ++x) {
            const size_t pixel = size_t(y) * 720 + size_t(x);
            ASSERT_GE(clean.uv[pixel].x, 0);
            for (size_t k = 0; k < 3; ++k)
                photographed += double(shiny.bytes[pixel * 3 + k]) - double(clean.image.bytes[pixel * 3 + k]);
            taken += glm::compAdd(glm::abs(TexelAt(with, clean.uv[pixel]) - TexelAt(without, clean.uv[pixel])));
            ++pixels;
        }
    }
    EXPECT_GT(photographed / double(3 * pixels), 40);
    EXPECT_LT(taken / double(3 * pixels), 6);
}

/// The evening divides the photograph's light out over the fitted head's normals. Where those turn away from the
/// light more than the photographed surface did, as the fit's do in the hollows beside the nasion, the evened skin
/// comes out lighter than the skin around it, and the renderer darkens it again over the same normals. That lift is
/// no shine of the photograph: taken out as one, it left the hollow darker than photographed.
TEST_F(FaceTextureTest, WhatTheEveningAloneLiftsIsNotTakenForShine) {
    ASSERT_EQ(head->channels.normals.size(), head->vertexCount());
    tessil::FittedHead fit;
    fit.front = LookingAt(centre + glm::vec3(0, 0, 0.6f), centre);
    const struct Photograph photo = Photograph(*head, fit.front, {Skin, SoftBox});
    const tessil::FaceModel model = Model({200, 150, 130});
    // A patch on her right cheek, below the eye, seen squarely from the front.
    const glm::vec2 aim(eyes.x - 0.035f, eyes.y - 0.03f);
    size_t middle = 0;
    float nearest = std::numeric_limits<float>::max();
    for (size_t i = 0; i < head->vertexCount(); ++i) {
        const glm::vec3 p = head->channels.vertices[i];
        const float away = glm::length(glm::vec2(p) - aim) - 0.1f * p.z;
        if (head->channels.normals[i].z > 0.8f && away < nearest) {
            nearest = away;
            middle = i;
        }
    }
    const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.5f, 0.8f));
    fit.head.channels.normals = head->channels.normals;
    constexpr float kRadius = 0.012f;
    for (size_t i = 0; i < head->vertexCount(); ++i) {
        const float d = glm::length(head->channels.vertices[i] - head->channels.vertices[middle]) / kRadius;
        if (d < 1)
            fit.head.channels.normals[i] = glm::normalize(head->channels.normals[i] - 0.9f * (1 - d * d) * light);
    }
    const float expected = SoftBox(head->channels.normals[middle]) / SoftBox(fit.head.channels.normals[middle]);

    tessil::FittedHead straight;
    straight.front = fit.front;
    const tessil::Pixels as = tessil::MakeFaceTexture(photo.image, {}, model, straight);
    const tessil::Pixels lifted = tessil::MakeFaceTexture(photo.image, {}, model, fit);
    Save(lifted, "synthetic-evening-lift-texture");
    const glm::vec2 uv = head->uvs[0][middle];
    double ratio = 0;
    int texels = 0;
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            const glm::vec2 at = uv + glm::vec2(x, y) / float(kFaceTextureSize);
            ratio += glm::compAdd(TexelAt(lifted, at)) / glm::compAdd(TexelAt(as, at));
            ++texels;
        }
    }
    ratio /= texels;
    std::printf("the fit's light is %.3f times lower in the patch; its texels come out %.3f times lighter\n", expected,
                ratio);
    ASSERT_GT(expected, 1.2f);
    // Taken for shine, the lift was cut to the 6 per cent that skin may stand out by.
    EXPECT_GT(ratio, 1 + 0.6 * (expected - 1));
    EXPECT_LT(ratio, 1 + 1.4 * (expected - 1));
}

/// The same on the lips, which are judged by their own colour: a highlight that is narrower than the lip leaves the
/// lip's colour, where taken as it stands it would lift it by some 20 levels.
TEST_F(FaceTextureTest, AHighlightOnALipLeavesTheLipsColour) {
    constexpr Colour kLips{190, 90, 95};
    const Plate plate = PlateWithAMouth(true);
    tessil::FittedHead fit;
    fit.front = plate.camera;
    const auto albedo = [&](glm::vec2 uv) { return plate.InLips(uv) ? kLips : Skin(uv); };
    struct Photograph mouth = Photograph(plate.model.head, fit.front, {albedo, [](glm::vec3) { return 1.0f; }});
    // In the middle of a band, between the opening and the outline.
    const glm::vec2 onLip = plate.mouth - glm::vec2(0, plate.halfHeight + plate.lip / 2);
    const tessil::FacePoint at = fit.front.Project(glm::vec3((onLip - glm::vec2(0.5f)) * Plate::kMetresPerUv, 0));
    Highlight(mouth.image, {at.x, at.y}, 1.5f, 80);
    Save(mouth.image, "synthetic-mouth-highlight");
    const tessil::Pixels lips = tessil::MakeFaceTexture(mouth.image, {}, plate.model, fit);
    Save(lips, "synthetic-mouth-highlight-texture");
    double departure = 0;
    size_t texels = 0;
    for (float x = -3; x <= 3; x += 1) {
        for (float y = -2; y <= 2; y += 1) {
            departure +=
                glm::compMax(glm::abs(TexelAt(lips, onLip + glm::vec2(x, y) / float(kFaceTextureSize)) - kLips));
            ++texels;
        }
    }
    EXPECT_LT(departure / double(texels), 10);
}

/// A highlight across the edge of what the shine is judged on, here a feature of the standard face: the correction
/// fades out towards the feature, which keeps the photographed colour, so that no step is left along its edge.
TEST_F(FaceTextureTest, TheShinesCorrectionLeavesNoStepAtAFeaturesEdge) {
    Plate plate = PlateWithAMouth(false);
    // A dark square in the standard face, which makes it and a few texels around it a feature.
    const glm::vec2 low(0.40f, 0.58f);
    const glm::vec2 high(0.44f, 0.62f);
    plate.model.standardFace = Flat({180, 130, 110});
    for (size_t y = size_t(low.y * kFaceTextureSize); y < size_t(high.y * kFaceTextureSize); ++y)
        for (size_t x = size_t(low.x * kFaceTextureSize); x < size_t(high.x * kFaceTextureSize); ++x)
            for (int k = 0; k < 3; ++k)
                plate.model.standardFace.bytes[(y * kFaceTextureSize + x) * 4 + size_t(k)] = 40;
    tessil::FittedHead fit;
    fit.front = plate.camera;
    const struct Photograph clean = Photograph(plate.model.head, fit.front, {Skin, [](glm::vec3) { return 1.0f; }});
    const float middle = 0.5f * (low.y + high.y);
    const glm::vec2 edge(high.x + 0.004f, middle);
    const tessil::FacePoint at = fit.front.Project(glm::vec3((edge - glm::vec2(0.5f)) * Plate::kMetresPerUv, 0));
    tessil::RgbImage shiny = clean.image;
    Highlight(shiny, {at.x, at.y}, 14, 70);
    const tessil::Pixels without = tessil::MakeFaceTexture(clean.image, {}, plate.model, fit);
    const tessil::Pixels with = tessil::MakeFaceTexture(shiny, {}, plate.model, fit);
    // What the highlight leaves, texel by texel along the row through it, from inside the feature out onto the skin.
    std::vector<float> left;
    for (float x = high.x - 0.01f; x < high.x + 0.03f; x += 1.0f / kFaceTextureSize)
        left.push_back(glm::compAdd(TexelAt(with, {x, middle}) - TexelAt(without, {x, middle})) / 3);
    const float inFeature = left.front();
    float step = 0;
    for (size_t i = 1; i < left.size(); ++i)
        step = std::max(step, std::abs(left[i] - left[i - 1]));
    std::printf("the highlight leaves %.1f levels in the feature, steps of up to %.1f levels\n", inFeature, step);
    // The highlight is kept in the feature, and the skin beside it meets it in steps of a few levels, where a
    // correction that stopped at the feature's edge would leave one of some 30.
    EXPECT_GT(inFeature, 20);
    EXPECT_LT(step, 15);
}

class FaceTextureTransfer : public test::GraphicsTest {};

TEST_F(FaceTextureTransfer, FillsTheDocumentsOriginalHeadTextureOnly) {
    const auto document = tessil::New<tessil::Document>();
    const tessil::Pixels face = Flat({10, 20, 30});
    EXPECT_FALSE(tessil::PutFaceTexture(*document, face));

    document->textures->Create(TessilDocumentTexture_HeadOriginal, {64, 64});
    EXPECT_FALSE(tessil::PutFaceTexture(*document, face)) << "a texture of another size";

    const TessilTextureInfo original = document->textures->Create(TessilDocumentTexture_HeadOriginal, face.shape);
    ASSERT_TRUE(tessil::PutFaceTexture(*document, face));
    EXPECT_EQ(tessil::gl::ReadBack(original.texHandle).bytes, face.bytes);
}

} // namespace
