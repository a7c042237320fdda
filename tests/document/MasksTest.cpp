/*
 * Draws the masks that hide a body or a garment beneath clothes and reads the pixels back, taking
 * alpha 1 as shown and alpha 0 as hidden. The garment tests go through `Lend`, which hands two
 * square sheets and a skeleton to the generator, and `MaskUnder`, which lends them, has the suit
 * build the mask of layer 1 and clears the generator. That generator is reached through free
 * functions and holds its state between calls, so a bake can be begun after lending and taken by a
 * later build. Process-wide counters of decodes, bakes and file reads show where a result came
 * from, and are compared as differences. Kept results lie in temporary folders under a common
 * stem, where file counts and contents are compared.
 */
#include "avatar/SkinMaskTexGenerator.h"
#include "document/TextureFamily.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "engine/graphics/Image.h"
#include "tessil/api/image_processors.h"
#include "tessil/api/texture.h"
#include "tessil/api/wardrobe.h"
#include "tests/document/DocumentTest.h"
#include "tests/support/GlState.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

namespace {

namespace Generator = AModules::SkinMaskTexGenerator;
using test::At, test::Near, test::Painted, test::Plain, test::ReadPixels;

// The colour of the fixture's source texture. `kHidden` repeats its red, green and blue with alpha
// 0, so a match shows that hiding left the colour itself alone.
const Color kShown(0.8f, 0.6f, 0.4f, 1);
const Color kHidden(0.8f, 0.6f, 0.4f, 0);

// One square garment for the generator. The defaults give the lower sheet of most tests, and
// designated initialisers change just the property that a case is about.
struct Sheet {
    // Height in metres along the axis of the normals: 0.005 lies 5 mm above a sheet at 0, and a
    // negative value lies behind it.
    float z = 0;
    // The z of the normals. With -1 an upper sheet faces the lower one instead of facing the same
    // way.
    float facing = 1;
    /// Bone 2 stands 20 cm to the right of bone 1.
    int bone = 1;
    // Given to the generator with the upper sheet. The cases below pin its effect: 2 hides what is
    // covered, 0 hides nothing, and 3 leaves a point four centimetres inside the edge showing that
    // 2 hides.
    std::uint32_t overlayMask = 2;
    /// Where the unit square of its layout is moved to; none leaves it without coordinates.
    std::optional<Vec2> layout = Vec2(0);
    /// Shrinks the layout to a point.
    bool collapsed = false;
};

/// 40 cm square in the plane z, as two triangles that share no vertices.
Ref<ADE::MeshDataEntity> MeshOf(const Sheet& sheet) {
    // The bind pose is the identity, so the bone's own place moves the sheet. On bone 2 the
    // vertices from x = 0 to 0.4 end up at 0.2 to 0.6, and the left half of a sheet on bone 1 lies
    // bare.
    ADE::MeshDataEntity::Contents contents{.trianglesGroup = {{0, 1, 2, 3, 4, 5}},
                                           .skin = {.boneNames = {sheet.bone}, .bindPoses = {Mat4(1)}}};
    // The corners (1, 0) and (0, 1) come twice, under different indices. The diagonal between them
    // is therefore a seam although the surface goes on across it, and it runs through the middle
    // (0.5, 0.5) that many tests sample.
    for (const Vec2 uv : {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}) {
        contents.channels.vertices.emplace_back(uv * 0.4f, sheet.z);
        contents.channels.normals.emplace_back(0, 0, sheet.facing);
        // Without a layout the list of coordinates stays empty. A collapsed one has its six
        // entries at the same point, so both triangles have no area in the map although the mesh
        // does have coordinates.
        if (sheet.layout)
            contents.uvs[0].push_back((sheet.collapsed ? Vec2(0.5f) : uv) + *sheet.layout);
        contents.skin.boneWeights.push_back({.weight0 = 1});
    }
    auto mesh = MakeRef<ADE::MeshDataEntity>();
    mesh->Assign(contents);
    return mesh;
}

// The suit and the textures last for one test, but the generator's state does not belong to the
// fixture. A test that lends sheets itself therefore ends in `MaskUnder` or in a clear of its own.
class Masks : public test::GraphicsTest {
protected:
    /// The mask of a sheet at z = 0.
    Handle<engine::Texture> MaskUnder(const Sheet& upper, std::uint32_t upperLayer = 2, const Sheet& lower = {},
                                      const KeptMask& kept = {}) {
        // This resets the generator even when a test has already lent the same sheets and begun a
        // bake. The tests of begun maps rely on such a map outliving the reset and being matched
        // to the sheets lent here.
        Lend(upper, lower);
        // Layer 1 is masked by the layer that `upperLayer` names; a number that was not lent, such
        // as 9, makes the build fail. After a failure the result is `colour` itself, so callers
        // tell it from a mask by comparing handles.
        const auto mask = suit->UpdateClothesMaskTexture(AvatarClothesSuitSlotTraits::traits()[1], 1, colour,
                                                         std::array{upperLayer}, kept);
        // The sheets are dropped once the mask is drawn. The returned texture belongs to the
        // suit's side and is still read by the callers after this.
        Generator::ClearClothesMaskGenerator();
        return mask;
    }

    /// Waits up to 30 seconds for the bakes begun ahead to finish on their workers, as a build waits for them; without
    /// it, a build that comes first bakes a begun map itself.
    static bool BegunFinishes() {
        // A steady clock does not jump when the system time is set, so the limit stays 30 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Generator::BegunFinished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asked once more after the loop, so that a bake finishing right at the deadline still
        // counts and a timeout gives false.
        return Generator::BegunFinished();
    }

    /// Gives the generator the sheet at z = 0 as layer 1 and `upper` as layer 2.
    static void Lend(const Sheet& upper, const Sheet& lower = {}) {
        const auto skeleton = MakeRef<ADE::SkeletonDataEntity>();
        skeleton->setBones({{"a", 1, 0, Vec3(0), Quat(1, 0, 0, 0), Vec3(1)},
                            {"b", 2, 1, Vec3(0.2f, 0, 0), Quat(1, 0, 0, 0), Vec3(1)}});
        // The reset comes before the layers are added. It brings the skeleton that places them and
        // starts without the layers of an earlier call.
        Generator::ResetForClothesMask(*skeleton);
        // The lower sheet is lent with a fixed 2 here, so setting `overlayMask` on it has no
        // effect.
        Generator::AddClothesData(1, *MeshOf(lower), 2);
        Generator::AddClothesData(2, *MeshOf(upper), upper.overlayMask);
    }

    Ref<AvatarClothesSuitInstance> suit =
        MakeRef<AvatarClothesSuitInstance>(MakeRef<ADE::AvatarClothesSuitInstanceDataEntity>());
    // Declared before `colour`, whose initialiser loads through it; members are initialised in the
    // order of their declaration.
    Ref<AModules::TextureFamily> inputs = MakeRef<AModules::TextureFamily>();
    // Takes key 0 of the family, which is why tests that need a second source load it under 1 or
    // 2. Some tests assign a new texture here to see whether a mask is drawn from it or taken from
    // a file.
    Handle<engine::Texture> colour = inputs->LoadNativeTexture(0, Plain(kShown));
};

} // namespace

TEST_F(Masks, TheBodyKeepsItsColourAndLosesItsAlphaUnderEveryGarment) {
    // A garment's texture holds 1 where it lets the body show, and the body shows where both do.
    // At (0.75, 0.75) both hold 1; at (0.25, 0.75) the first holds 0 and at (0.75, 0.25) the
    // second does, and one 0 is enough to hide.
    const std::array garments{Painted(16, [](Vec2 uv) { return Color(uv.x > 0.5f); }),
                              Painted(16, [](Vec2 uv) { return Color(uv.y > 0.5f); })};
    const auto mask = suit->UpdateBodyMaskTexture(colour, garments);
    EXPECT_EQ(mask, suit->bodySkinMaskTex());
    const test::Picture drawn = ReadPixels(mask);
    EXPECT_TRUE(Near(At(drawn, 0.75f, 0.75f), kShown));
    EXPECT_TRUE(Near(At(drawn, 0.25f, 0.75f), kHidden));
    EXPECT_TRUE(Near(At(drawn, 0.75f, 0.25f), kHidden));

    const auto white = inputs->LoadNativeTexture(1, Plain(Color(1)));
    // The colour comes from the first texture and the alpha from the second, here the mask drawn
    // above: white at the hidden point becomes (1, 1, 1, 0). An empty second handle, as in the
    // last check, leaves the body fully shown.
    const test::Picture recoloured = ReadPixels(suit->UpdateBodyMaskTextureWithColorAndAlpha(white, mask));
    EXPECT_TRUE(Near(At(recoloured, 0.25f, 0.75f), {1, 1, 1, 0}));
    EXPECT_TRUE(Near(At(ReadPixels(suit->UpdateBodyMaskTextureWithColorAndAlpha(colour, {})), 0.25f, 0.75f), kShown));
}

TEST_F(Masks, AKeptMaskServesOnlyTheSameColoursAndGarmentsAndTheLastFewAreKept) {
    const test::TempFolder folder;
    const auto kept = [&](std::uint32_t colorDigest) {
        return KeptMask{colorDigest, (folder.path() / "bodyMask").string()};
    };
    // A default-made directory iterator is the end, so the distance is the number of entries. The
    // folder is opened anew at each call, as such an iterator can be walked just once.
    const auto files = [&] { return std::distance(std::filesystem::directory_iterator(folder.path()), {}); };
    const auto garment = [](float edge) { return Painted(16, [=](Vec2 uv) { return Color(uv.x > edge); }); };
    const auto half = garment(0.5f);
    const auto drawn = ReadPixels(suit->UpdateBodyMaskTexture(colour, std::array{half}, kept(7))).pixels;
    EXPECT_EQ(files(), 1);
    const auto white = inputs->LoadNativeTexture(1, Plain(Color(1)));
    // White is passed under the digest of the first colours, and the old pixels come back. The
    // digest alone stands for the colours, so a caller has to change it whenever they change.
    EXPECT_TRUE(ReadPixels(suit->UpdateBodyMaskTexture(white, std::array{half}, kept(7))).pixels == drawn)
        << "taken for colours of the same digest";
    EXPECT_TRUE(
        Near(At(ReadPixels(suit->UpdateBodyMaskTexture(white, std::array{half}, kept(8))), 0.75f, 0.5f), Color(1)));
    // Digest 0 means that the colours are not known: the mask is drawn and leaves no file, so the
    // count below stays at the two files of digests 7 and 8.
    EXPECT_TRUE(
        Near(At(ReadPixels(suit->UpdateBodyMaskTexture(white, std::array{half}, kept(0))), 0.75f, 0.5f), Color(1)))
        << "colours of no known digest are drawn";
    EXPECT_EQ(files(), 2);
    // u = 0.6 tells the two garments apart: the edge at 0.5 shows it and the edge at 0.8 hides it.
    // A mask taken wrongly for digest 7 would show here.
    EXPECT_TRUE(Near(
        At(ReadPixels(suit->UpdateBodyMaskTexture(colour, std::array{garment(0.8f)}, kept(7))), 0.6f, 0.5f), kHidden))
        << "other garments are drawn";
    // The point u = 0.25 is hidden in the kept masks of digest 7, so finding it shown proves that
    // a mask without garments is not mistaken for one of them.
    EXPECT_TRUE(
        Near(At(ReadPixels(suit->UpdateBodyMaskTextureWithColorAndAlpha(colour, {}, kept(7))), 0.25f, 0.5f), kShown));
    for (const float edge : {0.1f, 0.2f, 0.3f})
        suit->UpdateBodyMaskTexture(colour, std::array{garment(edge)}, kept(7));
    // Six different garment masks have been kept by now: edge 0.5 under digests 7 and 8, then 0.8,
    // 0.1, 0.2 and 0.3 under 7. Four files remain, so keeping a new one removes older ones.
    EXPECT_EQ(files(), 4);
}

TEST_F(Masks, GarmentMasksBegunAheadAreDecodedInTheBackgroundForTheBodyMaskThatTakesThem) {
    // Stored as garments store them, so that decoding them is counted.
    const auto png = [](float edge) {
        engine::Image image{16, 16, {}};
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Compares the texel's centre. For an edge of 0.5, x = 7 gives 0.469 and is 0,
                // while x = 8 gives 0.531 and is 255.
                const std::uint8_t shown = (static_cast<float>(x) + 0.5f) / 16 > edge ? 255 : 0;
                image.rgba.insert(image.rgba.end(), {shown, shown, shown, shown});
            }
        }
        return ADE::TextureDataEntity::FromImageFile(MakeRef<AIO::DataChunk>(engine::EncodePng(image)));
    };
    const std::array garments{png(0.5f), png(0.75f)};
    // Drawn without anything begun ahead, as the reference for both cases, and before the first
    // reading of the counter so that its decodes are not counted.
    const auto drawn = ReadPixels(suit->UpdateBodyMaskTexture(colour, garments)).pixels;
    // The decodes run on workers, so the counter is polled. It returns the count rather than a yes
    // or no, and a timeout then shows how many decodes were missing.
    const auto decodedAfter = [](std::uint64_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (RenderSystem_GetImageFilesDecoded() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return RenderSystem_GetImageFilesDecoded();
    };

    // Begun masks are matched by entity and not by content. The second case begins new entities
    // with equal bytes, so the draw cannot use them and decodes its own two.
    const struct {
        const char* what;
        std::array<Ref<ADE::TextureDataEntity>, 2> begun;
        std::uint64_t decodedInTheDraw;
    } cases[] = {{"the same masks", garments, 0},
                 {"others of the same bytes, which are dropped", {png(0.5f), png(0.75f)}, 2}};
    for (const auto& c : cases) {
        const std::uint64_t before = RenderSystem_GetImageFilesDecoded();
        EXPECT_TRUE(AvatarClothesSuitInstance::BeginBodyMaskCovers(c.begun, {})) << c.what;
        // Two garments make two decodes. Waiting for them before the draw keeps background work
        // out of the difference that is taken afterwards.
        const std::uint64_t ahead = decodedAfter(before + 2);
        EXPECT_EQ(ahead, before + 2) << c.what;
        EXPECT_TRUE(ReadPixels(suit->UpdateBodyMaskTexture(colour, garments)).pixels == drawn) << c.what;
        EXPECT_EQ(RenderSystem_GetImageFilesDecoded() - ahead, c.decodedInTheDraw) << c.what;
    }

    // Nothing is decoded for a mask that is kept.
    const test::TempFolder folder;
    const std::string stem = (folder.path() / "bodyMask").string();
    suit->UpdateBodyMaskTexture(colour, garments, {7, stem});
    // False says that nothing was begun, as the mask for digest 7 and these garments was kept by
    // the call above. With digest 8 the file does not apply and the decoding begins.
    EXPECT_FALSE(AvatarClothesSuitInstance::BeginBodyMaskCovers(garments, {7, stem}));
    EXPECT_TRUE(AvatarClothesSuitInstance::BeginBodyMaskCovers(garments, {8, stem})) << "of other colours";
    // Draws the mask for which the decoding was just begun, so that the test leaves no begun masks
    // behind.
    suit->UpdateBodyMaskTexture(colour, garments, {8, stem});
}

// The skin editor leaves the body texture with the alpha of the mask that was shown while it drew.
TEST_F(Masks, TheBodysOwnAlphaHidesNothing) {
    // The body's alpha is 0 on the left half, and the garment shows the body above v = 0.5. At
    // (0.25, 0.75) these disagree, and the expected alpha of 1 can come from the garment alone.
    const auto body =
        inputs->LoadNativeTexture(2, Painted(16, [](Vec2 uv) { return Color(0.8f, 0.6f, 0.4f, uv.x > 0.5f); }));
    const auto garment = Painted(16, [](Vec2 uv) { return Color(uv.y > 0.5f); });
    const test::Picture covered = ReadPixels(suit->UpdateBodyMaskTexture(body, std::array{garment}));
    EXPECT_TRUE(Near(At(covered, 0.25f, 0.75f), kShown));
    EXPECT_TRUE(Near(At(covered, 0.25f, 0.25f), kHidden));
    const test::Picture bare = ReadPixels(suit->UpdateBodyMaskTextureWithColorAndAlpha(body, {}));
    EXPECT_TRUE(Near(At(bare, 0.25f, 0.5f), kShown));
}

TEST_F(Masks, AGarmentIsHiddenOnlyWellInsideWhatLiesCloseAboveIt) {
    // Lengths follow from the 40 cm square: u = 0.025 is 1 cm from the edge and 0.1 is 4 cm. On
    // bone 2 the cover begins at 20 cm, so u = 0.4, at 16 cm, is bare. u = 0.98, at 39.2 cm, is
    // hidden although its own edge is 8 mm away, so the margin is measured from the edge of the
    // cover and not of the garment.
    const struct {
        const char* what;
        Sheet upper;
        float u;
        bool hidden;
    } cases[] = {
        {"the middle, on a seam of the layout", {.z = 0.005f}, 0.5f, true},
        {"a centimetre inside the edge", {.z = 0.005f}, 0.025f, false},
        {"four centimetres inside", {.z = 0.005f}, 0.1f, true},
        {"the same under an animated garment", {.z = 0.005f, .overlayMask = 3}, 0.1f, false},
        {"piercing it", {.z = -0.01f}, 0.5f, true},
        {"far beneath", {.z = 0.06f}, 0.5f, false},
        {"face to face", {.z = 0.01f, .facing = -1}, 0.5f, false},
        {"a garment that covers nothing", {.z = 0.005f, .overlayMask = 0}, 0.5f, false},
        {"beside where its bone has put it", {.z = 0.005f, .bone = 2}, 0.4f, false},
        {"under it there", {.z = 0.005f, .bone = 2}, 0.98f, true},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Near(At(ReadPixels(MaskUnder(c.upper)), c.u, 0.5f), c.hidden ? kHidden : kShown)) << c.what;
    // The mask is also filed in the suit under the field of its slot, where the failure test below
    // expects to find none.
    EXPECT_TRUE(suit->GetMaskTexture(AvatarServerFieldID::ClothLayer1ExtraFileData));
}

TEST_F(Masks, AGarmentMaskIsKeptForItsTextureAndGarmentsAndTakenWithoutItsMap) {
    const test::TempFolder folder;
    const std::string stem = (folder.path() / "layer").string();
    const auto files = [&] { return std::distance(std::filesystem::directory_iterator(folder.path()), {}); };
    const Sheet close{.z = 0.005f}, far{.z = 0.06f};
    const auto drawn = ReadPixels(MaskUnder(close, 2, {}, {7, stem})).pixels;
    // The map says where the garment is visible and does not depend on colours; the mask is that
    // map applied to the texture. The map goes to the stem with ".visible", the masks to files
    // ending in ".drawn".
    EXPECT_EQ(files(), 2) << "the map and the mask";
    // With the map gone, a build that needed it would bake it and write this file again. The count
    // of 1 below shows that the kept mask was enough.
    std::filesystem::remove(stem + ".visible");
    colour = inputs->LoadNativeTexture(1, Plain(Color(1)));
    EXPECT_TRUE(ReadPixels(MaskUnder(close, 2, {}, {7, stem})).pixels == drawn) << "taken for colours of that digest";
    EXPECT_EQ(files(), 1) << "without the map";

    const auto white = ReadPixels(MaskUnder(close, 2, {}, {8, stem}));
    EXPECT_TRUE(Near(At(white, 0.5f, 0.5f), {1, 1, 1, 0})) << "other colours are drawn";
    EXPECT_TRUE(Near(At(ReadPixels(MaskUnder(far, 2, {}, {7, stem})), 0.5f, 0.5f), Color(1))) << "other garments";
    // Three masks, for `close` under 7 and 8 and for `far` under 7, and one file of maps. The maps
    // of both arrangements share that file.
    EXPECT_EQ(files(), 4);
    EXPECT_TRUE(Near(At(ReadPixels(MaskUnder(close, 2, {}, {0, stem})), 0.5f, 0.5f), {1, 1, 1, 0}));
    EXPECT_EQ(files(), 4) << "colours of no known digest keep no mask";

    // One byte changed in each mask, which keep their sizes.
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
        if (file.path().extension() != ".drawn")
            continue;
        // The whole file is read before the stream below opens it, since opening for writing
        // empties it.
        std::string bytes = test::ReadFile(file.path());
        // Flips the lowest bit of the middle byte. As the length stays right, the damage can be
        // noticed from the contents alone.
        bytes[bytes.size() / 2] ^= 1;
        // The stream is a temporary and closes at the end of this statement, so the bytes are
        // written before the next build reads them.
        std::ofstream(file.path(), std::ios::binary) << bytes;
    }
    // `colour` has been white since the middle of the test while `drawn` holds the first colour.
    // Different pixels therefore mean that the mask was drawn and not taken.
    EXPECT_TRUE(ReadPixels(MaskUnder(close, 2, {}, {7, stem})).pixels != drawn) << "a damaged file is drawn anew";
}

TEST_F(Masks, AKeptMaskServesOnlyTheSameGarmentsAndADamagedFileIsBakedAgain) {
    const test::TempFolder folder;
    const std::string stem = (folder.path() / "layer").string();
    const std::string kept = stem + ".visible";
    // Digest 0 keeps no drawn mask, so these builds have to go through the map, which is what this
    // test is about.
    const auto hidden = [&](const Sheet& upper) {
        return Near(At(ReadPixels(MaskUnder(upper, 2, {}, {0, stem})), 0.5f, 0.5f), kHidden);
    };
    const Sheet close{.z = 0.005f}, far{.z = 0.06f};
    EXPECT_TRUE(hidden(close));
    EXPECT_FALSE(hidden(far));
    // One file holds the maps of both arrangements by now. Asking for both again must leave its
    // bytes as they are.
    const std::string both = test::ReadFile(kept);
    EXPECT_TRUE(hidden(close));
    EXPECT_FALSE(hidden(far));
    EXPECT_EQ(test::ReadFile(kept), both) << "found, not baked again";

    // Cutting the file loses both maps. The build for `close` writes a file with its map alone,
    // which is shorter than `both`, and the build for `far` adds the second and restores the full
    // size.
    std::filesystem::resize_file(kept, both.size() / 2);
    EXPECT_TRUE(hidden(close));
    EXPECT_LT(test::ReadFile(kept).size(), both.size()) << "the damaged file is replaced by one of the new map";
    EXPECT_FALSE(hidden(far));
    EXPECT_EQ(test::ReadFile(kept).size(), both.size());
}

TEST_F(Masks, AMapBegunAheadGivesTheBuildTheSameMaskAndFilesAsOneBakedInIt) {
    // Names with contents in an ordered map, so that comparing two folders compares their files
    // byte for byte, whatever order the directory lists them in.
    const auto files = [](const test::TempFolder& folder) {
        std::map<std::string, std::string> contents;
        for (const auto& file : std::filesystem::directory_iterator(folder.path()))
            contents[file.path().filename().string()] = test::ReadFile(file.path());
        return contents;
    };
    const Sheet close{.z = 0.005f}, far{.z = 0.06f};
    const test::TempFolder baked;
    // The reference is baked inside the build, with nothing begun. Its pixels and its folder are
    // what both cases have to reproduce.
    const auto drawn = ReadPixels(MaskUnder(close, 2, {}, {7, (baked.path() / "layer").string()})).pixels;

    // With the same garments the begun map is taken and the build bakes 0. Begun under `far` it
    // does not fit, so the build bakes 1 of its own.
    const struct {
        const char* what;
        Sheet begunUnder;
        std::uint64_t bakedInBuild;
    } cases[] = {{"the same garments", close, 0}, {"other garments, whose map the build does not take", far, 1}};
    for (const auto& c : cases) {
        const test::TempFolder folder;
        const std::string stem = (folder.path() / "layer").string();
        Lend(c.begunUnder);
        EXPECT_TRUE(Generator::BeginVisibility(1, std::array{2U}, stem)) << c.what;
        // A build that overtook the worker would bake the begun map itself and count it, so the
        // expected 0 holds just after this wait.
        ASSERT_TRUE(BegunFinishes()) << c.what;
        const std::uint64_t before = AModules_SkinMaskTexGenerator_GetMapsBakedInPlace();
        EXPECT_TRUE(ReadPixels(MaskUnder(close, 2, {}, {7, stem})).pixels == drawn) << c.what;
        EXPECT_EQ(AModules_SkinMaskTexGenerator_GetMapsBakedInPlace() - before, c.bakedInBuild) << c.what;
        // This holds for the garments that differ as well: a map that was begun and not taken
        // leaves no trace in the folder.
        EXPECT_EQ(files(folder), files(baked)) << c.what;
    }

    // Begun for a layout that cannot hold the map, it fails in the build as a bake there does, and the build reports
    // the bake's own failure rather than baking again.
    Lend(close, {.layout = std::nullopt});
    Generator::BeginVisibility(1, std::array{2U}, "");
    ASSERT_TRUE(BegunFinishes());
    const std::uint64_t before = AModules_SkinMaskTexGenerator_GetMapsBakedInPlace();
    // The source texture comes back as the sign of failure, while the unchanged counter below
    // shows that no second bake was tried.
    EXPECT_EQ(MaskUnder(close, 2, {.layout = std::nullopt}), colour);
    EXPECT_EQ(AModules_SkinMaskTexGenerator_GetMapsBakedInPlace(), before);
    EXPECT_TRUE(Logged("layer 1 cannot be masked: the mesh has no texture coordinates"));
}

TEST_F(Masks, TheBuildTakesTheKeptMapsThatTheBeginningReadUnlessTheFileHasChangedSince) {
    const Sheet close{.z = 0.005f};
    const test::TempFolder baked;
    const auto drawn = ReadPixels(MaskUnder(close, 2, {}, {0, (baked.path() / "layer").string()})).pixels;
    const std::string full = test::ReadFile(baked.path() / "layer.visible");
    const auto reads = [] { return AModules_SkinMaskTexGenerator_GetKeptFilesRead(); };

    // `reads` counts the beginning and the build together. A good file is read once, by the
    // beginning. A missing one is not counted. One cut after the beginning has read it is read
    // again by the build, which makes 2.
    const struct {
        const char* what;
        bool kept;
        /// Done to the file between the beginning and the build.
        std::function<void(const std::filesystem::path&)> meanwhile;
        std::uint64_t reads;
    } cases[] = {
        {"kept", true, {}, 1},
        {"missing, and begun", false, {}, 0},
        {"damaged since", true, [&full](const auto& file) { std::filesystem::resize_file(file, full.size() / 2); }, 2},
    };
    for (const auto& c : cases) {
        const test::TempFolder folder;
        const std::string stem = (folder.path() / "layer").string();
        const std::filesystem::path file = stem + ".visible";
        if (c.kept)
            std::filesystem::copy_file(baked.path() / "layer.visible", file);
        const std::uint64_t before = reads();
        Lend(close);
        // True means that a bake was begun, which is needed just where no kept map exists. The
        // file is still whole at this point in the damaged case too, so that case also gives
        // false.
        EXPECT_EQ(Generator::BeginVisibility(1, std::array{2U}, stem), !c.kept) << c.what;
        // An empty function tests as false, and calling it would throw.
        if (c.meanwhile)
            c.meanwhile(file);
        EXPECT_TRUE(ReadPixels(MaskUnder(close, 2, {}, {0, stem})).pixels == drawn) << c.what;
        EXPECT_EQ(reads() - before, c.reads) << c.what;
        // The file ends up complete in each case: left alone, written for the first time, or
        // replaced after the damage.
        EXPECT_TRUE(test::ReadFile(file) == full) << c.what;
    }
}

TEST_F(Masks, ABakeBegunAheadIsFinishedOnceItsWorkerHasRunItAndTakingItLeavesNothingToWaitFor) {
    Lend({.z = 0.005f});
    ASSERT_TRUE(Generator::BeginVisibility(1, std::array{2U}, ""));
    ASSERT_TRUE(BegunFinishes());
    const std::uint64_t before = AModules_SkinMaskTexGenerator_GetMapsBakedInPlace();
    // Built directly, because `MaskUnder` would lend the sheets anew first. Here the build takes
    // the bake from the very state in which it was begun.
    suit->UpdateClothesMaskTexture(AvatarClothesSuitSlotTraits::traits()[1], 1, colour, std::array{2U}, {});
    EXPECT_EQ(AModules_SkinMaskTexGenerator_GetMapsBakedInPlace(), before) << "taken from the worker";
    Generator::ClearClothesMaskGenerator();

    // Begun under other garments and never taken, it still finishes, so that nobody waits for it.
    Lend({.z = 0.06f});
    ASSERT_TRUE(Generator::BeginVisibility(1, std::array{2U}, ""));
    EXPECT_TRUE(BegunFinishes());
    Generator::ClearClothesMaskGenerator();
}

// A layer that was not lent and a cover without an image are the two ways to fail here. Both
// return the source texture, and each raises one box.
TEST_F(Masks, AFailureRaisesTheBoxAndLeavesTheSourceInUse) {
    EXPECT_EQ(MaskUnder({}, 9), colour);
    EXPECT_EQ(suit->UpdateBodyMaskTexture(colour, std::array{MakeRef<ADE::TextureDataEntity>()}), colour);
    EXPECT_THAT(host.BoxContents(), testing::ElementsAre("MemoryError", "MemoryError"));
}

TEST_F(Masks, AGarmentWhoseLayoutLeavesTheUnitSquareIsHiddenWhereItIsCovered) {
    // Two triangles of the sheet; a layout moved by half a tile lays them across the edges of the map.
    const struct {
        const char* what;
        Vec2 layout;
        Vec2 uv;
        bool hidden;
    } cases[] = {
        {"moved by whole tiles, the middle", {3, -2}, {0.5f, 0.5f}, true},
        {"moved by whole tiles, a centimetre inside the edge", {3, -2}, {0.025f, 0.5f}, false},
        {"across the edges, the middle of the sheet", {0.5f, 0.5f}, {0.002f, 0.002f}, true},
        {"across the edges, four centimetres inside", {0.5f, 0.5f}, {0.6f, 0.002f}, true},
        {"across the edges, a centimetre inside", {0.5f, 0.5f}, {0.525f, 0.002f}, false},
        {"across the edges, a centimetre inside the other side", {0.5f, 0.5f}, {0.475f, 0.002f}, false},
        {"across the edges, where they meet", {0.5f, 0.5f}, {0.998f, 0.998f}, true},
    };
    for (const auto& c : cases) {
        const auto mask = MaskUnder({.z = 0.005f}, 2, {.layout = c.layout});
        // A failed build returns `colour`, which would read as shown. Without this check the cases
        // that expect a shown texel would pass on a failure.
        ASSERT_NE(mask, colour) << c.what;
        EXPECT_TRUE(Near(At(ReadPixels(mask), c.uv.x, c.uv.y), c.hidden ? kHidden : kShown)) << c.what;
    }
    EXPECT_TRUE(host.BoxContents().empty());
}

TEST_F(Masks, AGarmentWithoutALayoutToMaskInFailsAndKeepsNoMask) {
    // The two layouts fail for different reasons, told apart by the log: one has an empty list of
    // coordinates, the other has coordinates whose triangles enclose no area.
    const struct {
        const char* what;
        Sheet lower;
        const char* reason;
    } cases[] = {
        {"no coordinates", {.layout = std::nullopt}, "the mesh has no texture coordinates"},
        {"coordinates that cover no texel", {.collapsed = true}, "the mesh's texture coordinates cover no texel"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskUnder({.z = 0.005f}, 2, c.lower), colour) << c.what;
        // The failed build leaves no mask in the suit, although the source texture was returned
        // for drawing.
        EXPECT_FALSE(suit->GetMaskTexture(AvatarServerFieldID::ClothLayer1ExtraFileData)) << c.what;
        EXPECT_TRUE(Logged(std::string("layer 1 cannot be masked: ").append(c.reason))) << c.what;
    }
    EXPECT_THAT(host.BoxContents(), testing::ElementsAre("MemoryError", "MemoryError"));
    // Nothing covers it: the whole garment shows, with or without a layout.
    EXPECT_TRUE(Near(At(ReadPixels(MaskUnder({.overlayMask = 0}, 2, {.layout = std::nullopt})), 0.5f, 0.5f), kShown));
}

TEST_F(Masks, EveryPassOfTheSuitGivesTheStateOfOpenGLBack) {
    // The passes below are called through the C interface, which takes the number of the texture
    // field where the suit's mask of this slot is held.
    const auto key = static_cast<std::uint32_t>(AvatarClothesSuitSlotTraits::traits()[1].clothesMaskTextureFieldId());
    const auto family = suit->nativeTextureFamily();
    // Made in the suit's own family, under the key that the garment pass uses too. The targets
    // exist before the passes run.
    const auto target = family->MakeRenderTarget("target", key, 16, 16)->nativeTexture();
    const auto body = family->MakeRenderTarget("body", 159, 16, 16)->nativeTexture();
    const auto skeleton = MakeRef<ADE::SkeletonDataEntity>();
    skeleton->setBones({{"a", 1, 0, Vec3(0), Quat(1, 0, 0, 0), Vec3(1)}});
    Generator::ResetForClothesMask(*skeleton);
    // The half-tile layout lays the sheet across the edges of the map, so the pass also covers
    // drawing that wraps around.
    Generator::AddClothesData(1, *MeshOf({.layout = Vec2(0.5f)}), 2);
    Generator::AddClothesData(2, *MeshOf({.z = 0.005f}), 2);
    const auto cover = Painted(8, [](Vec2 uv) { return Color(uv.x > 0.5f); });
    const std::array layers{2U};
    const TessilHandle covers[] = {cover->nativeHandle(), cover->nativeHandle()};
    const float grey[] = {0.5f, 0.5f, 0.5f, 1};
    const test::TempFolder folder;
    const std::string kept = (folder.path() / "bodyMask").string();
    std::uint32_t digest = 7;
    // Keeps a mask under digest 7 beforehand, so that the pass for a kept mask finds its file. The
    // pass without a path and the one with a new digest draw instead.
    AModules_ClothesSuitInstance_UpdateBodyMaskTexture(suit->nativeHandle(), 159, colour->nativeTexture(), covers, 2, 7,
                                                       kept.c_str());

    // Each pass returns whether it succeeded, so that one that failed early and touched no state
    // is not counted as giving it back.
    test::ExpectEachGivesTheStateBack({
        {"the body under garments",
         [&] {
             return AModules_ClothesSuitInstance_UpdateBodyMaskTexture(suit->nativeHandle(), 159,
                                                                       colour->nativeTexture(), covers, 2, 0, nullptr);
         }},
        {"colour and alpha",
         [&] {
             return AModules_ClothesSuitInstance_UpdateMaskTextureWithColorAndAlpha(
                 suit->nativeHandle(), 159, colour->nativeTexture(), body, 0, nullptr);
         }},
        {"a kept body mask",
         [&] {
             return AModules_ClothesSuitInstance_UpdateBodyMaskTexture(
                 suit->nativeHandle(), 159, colour->nativeTexture(), covers, 2, 7, kept.c_str());
         }},
        {"a body mask kept anew",
         [&] {
             // The digest rises with each run, so a file for it cannot exist yet and the pass goes
             // through drawing and storing.
             return AModules_ClothesSuitInstance_UpdateBodyMaskTexture(
                 suit->nativeHandle(), 159, colour->nativeTexture(), covers, 2, ++digest, kept.c_str());
         }},
        {"a garment under another",
         [&] {
             return AModules_ClothesSuitInstance_UpdateClothesMaskTexture(
                 suit->nativeHandle(), key, 1, colour->nativeTexture(), 0, layers.data(), 1, nullptr);
         }},
        {"a clear", [&] { return AModules_GpuImageProcessors_ClearRenderTexture(target, grey) == target; }},
        {"a copy", [&] { return AModules_TextureFamily_UpdateTexture(family->nativeHandle(), key, body); }},
        {"a load",
         [&] {
             return AModules_TextureFamily_LoadTextureWithDataEntity(family->nativeHandle(), 7, cover->nativeHandle(),
                                                                     false)
                        .texHandle != 0;
         }},
    });
    Generator::ClearClothesMaskGenerator();
}
