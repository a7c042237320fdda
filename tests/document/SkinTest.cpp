/*
 * Builds the skin textures of an avatar document from a small painted standard skin and compares
 * single pixels with colours worked out by hand. The fixture's constructor fills an archive
 * writer, `AddNeck` adds the meshes of the neck seam, and `Begin` registers the archive and gives
 * the document its face, so `AddNeck` has to come before `Begin`. The tests then set strengths and
 * styles in the document's primary data, build textures and read them back. The last tests run the
 * skin editor, which draws head and body into given targets with strengths of its own while
 * following other settings of the document.
 */
#include "core/MainThreadWork.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/AvatarDataFieldTrait.h"
#include "document/TextureFamily.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "engine/graphics/RenderTexture.h"
#include "io/ResourceArchiveWriter.h"
#include "shaping/AvatarFaceShape.h"
#include "shaping/PiFuEditor.h"
#include "tessil/api/document.h"
#include "tessil/api/image_processors.h"
#include "tessil/api/shaping.h"
#include "tessil/api/texture.h"
#include "tests/document/DocumentTest.h"
#include "tests/support/GlState.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

#include <filesystem>

namespace {

using PrimaryField = ADE::AvatarPrimaryDataEntity::FieldIndex;
using test::At, test::FileOf, test::Near, test::Painted, test::Plain, test::ReadPixels;

// The standard head is this one colour. The tone of a face is its bare colour divided by this, and
// the body and the eyelid are multiplied by the same quotient.
const Color kStandard(0.8f, 0.6f, 0.6f, 1);
/// The standard complexion times (0.5, 1, 0.667).
const Color kOwn(0.4f, 0.6f, 0.4f, 1);
// Far darker than either skin, so it serves as eyebrow, as a hard edge that smoothing has to keep,
// and as a colour that would spoil the tone if it were counted.
const Color kHair(0.1f, 0.1f, 0.1f, 1);
// Under the tone of `kOwn`, (0.5, 1, 0.667), this becomes (0.3, 0.4, 0.4), the value that the
// tests of the body start from.
const Color kStandardBody(0.6f, 0.4f, 0.6f, 1);
/// A texel's centre in the standard body of 256 texels, on bare skin where no clothes hide it.
const Vec2 kBodyBlemish(192.5f / 256, 64.5f / 256);

std::uint32_t Number(AvatarData::TextureIndex index) {
    return static_cast<std::uint32_t>(index);
}

/// The standard face has its eyebrow at (0.5, 0.5), and bare skin above v = 0.25.
bool OnEyebrow(Vec2 uv, float margin = 0) {
    // A bar 0.2 wide and 0.02 high. The margin is added on all four sides, which lets the mask use
    // the same shape slightly larger.
    return std::abs(uv.x - 0.5f) < 0.1f + margin && std::abs(uv.y - 0.5f) < 0.01f + margin;
}

class Skin : public test::DocumentTest {
protected:
    // Fills the writer without registering it, so that a test can add the neck first or leave the
    // standard skin out altogether.
    Skin() {
        archive.Add("HeadTexture", FileOf(Plain(kStandard)));
        // Texels lie 1/256 = 0.0039 apart, so a radius of 0.002 around a texel's centre darkens
        // that one texel, by 0.06 in each colour.
        archive.Add("BodyTexture", FileOf(Painted(256, [](Vec2 uv) {
                        return glm::distance(uv, kBodyBlemish) < 0.002f ? kStandardBody - Color(0.06f, 0.06f, 0.06f, 0)
                                                                        : kStandardBody;
                    })));
        archive.Add("HeadNormal", FileOf(Plain({0.5f, 0.5f, 1, 1})));
        archive.Add("HeadGMSA", FileOf(Plain({0.4f, 0, 0.6f, 0.2f})));
        // Holds 0 in the lowest quarter. Colours that tests paint below v = 0.2 therefore do not
        // enter the tone of the face.
        archive.Add("SkinMask", FileOf(Painted(64, [](Vec2 uv) { return Color(uv.y > 0.25f); })));
        // Reaches 0.012 beyond the hair on each side: half the height is 0.022 against 0.01, so
        // the rim of the hair is painted out as well.
        archive.Add("EyebrowMask", FileOf(Painted(256, [](Vec2 uv) { return Color(OnEyebrow(uv, 0.012f)); })));
        const auto regions = MakeRef<ADE::AvatarFaceDecalMeshTrianglesDataEntity>();
        // The front of the face starts at (0.25, 0.4) and measures 0.5 by 0.5. The point (0.5,
        // 0.2) of a front image is thus (0.25 + 0.25, 0.4 + 0.1) = (0.5, 0.5) in the head texture,
        // the middle of the eyebrow.
        regions->SetRegion(AModules::AvatarFaceDecal::DecalRegionType::FrontFace, {0.25f, 0.4f, 0.5f, 0.5f});
        archive.AddStandardData(StandardAvatarDataType::FaceDecalMeshTrianglesData, 0, FileOf(regions));
    }

    void Begin(const std::function<Color(Vec2)>& face) {
        // The archive gets the bytes as they are now. Entries added to the writer afterwards need
        // an archive of their own, as the test of the missing seam does.
        AModules::AResourceManager::AddResourceArchive(
            "be", *MakeRef<AIO::DataChunk>(archive.ToBytes())->OpenReadStream(), false);
        document->LoadNativeTexture(Index::HeadOriginalTex, Painted(256, face));
    }
    void BeginWithEyebrow() {
        Begin([](Vec2 uv) { return OnEyebrow(uv) ? kHair : kOwn; });
    }
    /// A strip of body that hangs 20 cm down from y = 0, at v = 1, and the seam at `seamHeight`. The head has the seam
    /// low in its layout. A seam far above leaves the body's colours alone.
    void AddNeck(float seamHeight = 0) {
        const auto add = [&](StandardAvatarDataType kind, const ADE::MeshDataEntity::Contents& contents) {
            const auto mesh = MakeRef<ADE::MeshDataEntity>();
            mesh->Assign(contents);
            archive.AddStandardData(kind, 0, FileOf(mesh));
        };
        // The same two points serve as seam line and as vertices of the head mesh. Matching them
        // gives the neck's place in the face texture, v = 0.1 from u = 0.2 to 0.8.
        const ADE::MeshChannels seam{.vertices = {{0, seamHeight, 0}, {0.1f, seamHeight, 0}}};
        add(StandardAvatarDataType::NeckSeamLine, {.channels = seam});
        add(StandardAvatarDataType::HeadMesh, {.channels = seam, .uvs = {{{{0.2f, 0.1f}, {0.8f, 0.1f}}}}});
        add(StandardAvatarDataType::BodySkinMesh,
            {.channels = {.vertices = {{0, -0.2f, 0}, {0.1f, -0.2f, 0}, {0, 0, 0}, {0.1f, 0, 0}}},
             .uvs = {{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},
             .trianglesGroup = {{0, 1, 2, 1, 3, 2}}});
    }
    test::Picture Drawn(Index index) { return ReadPixels(document->GetTexture(index)); }
    Handle<engine::Texture> Upload(std::uint32_t key, Color colour) {
        return inputs->LoadNativeTexture(key, Plain(colour));
    }
    /// Transparent on the left half, where clothes would hide the body.
    /// The body's skin mask of a suit that the document wears, which the skin editor looks up there.
    Handle<engine::Texture> BodySkinMask() {
        // The suit is made at the first call and then kept, so that repeated calls put the mask
        // into the suit that the document already wears.
        if (!document->clothesSuitInstance())
            document->setClothesSuitInstance(
                MakeRef<AvatarClothesSuitInstance>(MakeRef<ADE::AvatarClothesSuitInstanceDataEntity>()));
        return document->clothesSuitInstance()->nativeTextureFamily()->LoadNativeTexture(
            static_cast<std::uint32_t>(AvatarServerFieldID::BodySkinMaskTex),
            Painted(16, [](Vec2 uv) { return Color(1, 1, 1, uv.x < 0.5f ? 0 : 1); }));
    }
    static Owned<engine::RenderTexture> Target(int size) {
        return engine::Create<engine::RenderTexture>(engine::RenderTextureDesc{.width = size, .height = size});
    }

    AModules::ResourceArchiveWriter archive;
    // Holds textures that belong to the test and not to the document. Loading again under a key
    // destroys the texture that was there.
    Ref<AModules::TextureFamily> inputs = MakeRef<AModules::TextureFamily>();
};

} // namespace

TEST_F(Skin, TheBodyAndTheEyelidTakeTheToneOfTheBareFace) {
    AddNeck(1);
    // Hair fills the face below v = 0.2, outside the skin mask. If it were counted, the tone and
    // the three colours below would come out darker.
    Begin([](Vec2 uv) { return uv.y > 0.2f ? kOwn : kHair; });
    document->primaryData()->SetFloat(PrimaryField::FaceBrightMultiply, 1.5f);
    document->primaryData()->SetFloat(PrimaryField::BodyBrightMultiply, 2);
    // Own skin (0.4, 0.6, 0.4) times 1.5 gives this. The body is (0.3, 0.4, 0.4) times its own
    // factor 2. The eyelid is 0.4 times the tone times 1.5, (0.3, 0.6, 0.4), and keeps its alpha
    // of 0.2.
    EXPECT_TRUE(Near(Drawn(Index::HeadCurrentTex).center(), {0.6f, 0.9f, 0.6f, 1}));
    EXPECT_TRUE(Near(Drawn(Index::BodyCurrentTex).center(), {0.6f, 0.8f, 0.8f, 1}));
    EXPECT_TRUE(Near(ReadPixels(document->UpdateEyelidRT(Upload(0, {0.4f, 0.4f, 0.4f, 0.2f}))).center(),
                     {0.3f, 0.6f, 0.4f, 0.2f}));
}

TEST_F(Skin, TheBodyContinuesTheNeckEvenWhereThatDiffersFromTheFace) {
    AddNeck();
    // The neck, at v = 0.1 in the face, has the standard colour and so the tone 1, while the bare
    // face has the tone of `kOwn`.
    Begin([](Vec2 uv) { return uv.y > 0.2f ? kOwn : kStandard; });

    const test::Picture body = Drawn(Index::BodyCurrentTex);
    // At the seam the body follows the neck and keeps its standard colour. At v = 0, 20 cm below,
    // it has reached the tone of the face, (0.3, 0.4, 0.4).
    EXPECT_TRUE(Near(At(body, 0.5f, 0.999f), {0.6f, 0.4f, 0.6f, 1}));
    EXPECT_TRUE(Near(At(body, 0.5f, 0), {0.3f, 0.4f, 0.4f, 1}));
}

TEST_F(Skin, ABodyWithoutTheNeckSeamFailsAndTheSeamIsLookedForAgain) {
    Begin([](Vec2 uv) { return uv.y > 0.2f ? kOwn : kStandard; });
    document->BuildNativeTexture(Index::BodyCurrentTex);
    EXPECT_THAT(host.BoxContents(), testing::ElementsAre("MemoryError"));
    EXPECT_TRUE(Logged("no resource archive holds the neck seam"));

    AddNeck();
    // The first archive was registered before the neck was added, so the seam comes in through a
    // second one. The failed lookup must not have been remembered, or this build would fail too.
    AModules::AResourceManager::AddResourceArchive(
        "neck", *MakeRef<AIO::DataChunk>(archive.ToBytes())->OpenReadStream(), false);
    document->BuildNativeTexture(Index::BodyCurrentTex);
    EXPECT_TRUE(Near(At(Drawn(Index::BodyCurrentTex), 0.5f, 0.999f), {0.6f, 0.4f, 0.6f, 1}));
    // Still the one box from the first attempt: the second build raised none.
    EXPECT_EQ(host.BoxContents().size(), 1U);
}

TEST_F(Skin, AnEyebrowStylePaintsTheOwnEyebrowOutOfTheTextureThatIsShown) {
    BeginWithEyebrow();
    // Taken once, before any style is set. Reading through this handle later shows that the
    // eyebrow is painted out in the texture in use, with no new one put in its place.
    const Handle<engine::Texture> shown = document->GetTexture(Index::HeadCurrentTex);
    // Style 0 stands for the person's own eyebrow. Returning to it at the end checks that painting
    // out can be undone, so the hair must come from the original texture.
    for (const std::uint8_t style : {0, 3, 0}) {
        document->primaryData()->faceShapeParamters()->SetByteParam(AModules::AvatarFaceShape::ParamKey_EyebrowType,
                                                                    style);
        document->UpdateSelfEyebrowVisibility();
        EXPECT_EQ(document->GetTexturePartName(Index::HeadCurrentTex), style ? "noeyebrow" : "");
        EXPECT_TRUE(Near(ReadPixels(shown).center(), style ? kOwn : kHair));
    }
}

TEST_F(Skin, WhatABuildDrawsIsMadeAheadOneTextureAFrameWithTheEyebrowsSettledFirst) {
    AddNeck();
    BeginWithEyebrow();
    document->primaryData()->faceShapeParamters()->SetByteParam(AModules::AvatarFaceShape::ParamKey_EyebrowType, 3);
    // Looks into the family directly, because `GetTexture` on the document would build what is
    // missing and spoil the count.
    const auto made = [this] {
        return std::ranges::count_if(
            std::array{Index::HeadCurrentTex, Index::HeadGMSA, Index::BodyCurrentTex},
            [this](Index index) { return bool(document->nativeTextureFamily()->GetNativeTexture(Number(index))); });
    };
    Frame();
    std::optional<std::ptrdiff_t> madeAtBuild;
    bool buildHasTheBudget = false;
    document->MakeBuildTexturesAsync([&] {
        madeAtBuild = made();
        // Asked inside the callback: no further heavy work is allowed in that frame, so the build
        // already holds its budget.
        buildHasTheBudget = !MainThreadWork::CanDoMoreHeavyWork();
    });
    // The first entry is taken before any frame has passed, so that work done at once by the call
    // itself would be seen as well.
    std::vector<std::ptrdiff_t> seen{made()};
    for (int frame = 0; frame < 10 && !madeAtBuild; ++frame) {
        Frame();
        seen.push_back(made());
    }
    ASSERT_TRUE(madeAtBuild);
    EXPECT_EQ(*madeAtBuild, 3);
    EXPECT_TRUE(buildHasTheBudget);
    // Adjacent entries are one frame apart, so a rise of more than 1 would mean two textures made
    // in the same frame.
    for (std::size_t frame = 1; frame < seen.size(); ++frame)
        EXPECT_LE(seen[frame] - seen[frame - 1], 1) << "frame " << frame;
    ASSERT_GE(seen.size(), 2U);
    // The last entry belongs to the frame of the build, so the one before it must already show all
    // three textures.
    EXPECT_EQ(seen[seen.size() - 2], 3) << "The build has a frame of its own after the last texture.";
    EXPECT_EQ(document->GetTexturePartName(Index::HeadCurrentTex), "noeyebrow");
    EXPECT_TRUE(Near(Drawn(Index::HeadCurrentTex).center(), kOwn));

    // Without the face there is nothing to draw from yet, and the build is only put off to a frame with the budget.
    document = MakeRef<AvatarData>("user", "role", "other");
    madeAtBuild.reset();
    document->MakeBuildTexturesAsync([&] { madeAtBuild = made(); });
    EXPECT_TRUE(FramesUntil([&] { return madeAtBuild.has_value(); }));
    // The callback still comes, but none of the three textures was made, as the new document has
    // no original face to draw from.
    EXPECT_EQ(*madeAtBuild, 0);
}

TEST_F(Skin, SmoothingEvensOutABlemishAndKeepsEdgesAndWhiteningLiftsBoth) {
    const Color blemish = kOwn - Color(0.06f, 0.06f, 0.06f, 0);
    AddNeck(1);
    // Texel 128 has its centre at 0.50195 and is the one darkened; the hair begins at texel 192,
    // whose left side is at 0.75. Both samples below fall on these texels.
    Begin([&](Vec2 uv) { return uv.x > 0.75f ? kHair : glm::distance(uv, Vec2(0.502f)) < 0.002f ? blemish : kOwn; });
    // Without smoothing the blemish must stay visible: at least 0.04 of its 0.06 remains.
    // Otherwise the check after smoothing would prove nothing.
    EXPECT_LT(At(Drawn(Index::HeadCurrentTex), 0.502f, 0.502f).r, kOwn.r - 0.04f);

    document->primaryData()->SetFloat(PrimaryField::DemobrasionBilateral, 1);
    document->BuildNativeTexture(Index::HeadCurrentTex);
    const test::Picture smooth = Drawn(Index::HeadCurrentTex);
    EXPECT_TRUE(Near(At(smooth, 0.502f, 0.502f), kOwn, 0.015f));
    // This texel touches the edge. A plain blur would mix in the skin beside it, while the
    // smoothing here leaves the hair as it was.
    EXPECT_TRUE(Near(At(smooth, 0.753f, 0.5f), kHair));

    // Read before whitening is set, since the later comparison needs the body's value without it.
    const float body = Drawn(Index::BodyCurrentTex).center().r;
    document->primaryData()->SetFloat(PrimaryField::Whiten, 1);
    document->BuildNativeTexture(Index::HeadCurrentTex);
    document->BuildNativeTexture(Index::BodyCurrentTex);
    EXPECT_GT(At(Drawn(Index::HeadCurrentTex), 0.25f, 0.5f).r, kOwn.r + 0.1f);
    EXPECT_GT(Drawn(Index::BodyCurrentTex).center().r, body + 0.1f);
}

TEST_F(Skin, ACreaseOfTheFaceDentsTheNormalsAndDullsTheHighlight) {
    // A dark line of half width 0.002 at u = 0.252, with 0.7 of the skin's brightness. It is taken
    // as a dent, with one wall on either side.
    Begin([](Vec2 uv) { return std::abs(uv.x - 0.252f) < 0.002f ? kOwn * Color(0.7f, 0.7f, 0.7f, 1) : kOwn; });
    const test::Picture normals = Drawn(Index::HeadNormalTex);
    // Away from the crease the normal points straight out, stored as (0.5, 0.5, 1). In the crease
    // red leaves 0.5 upwards on the left wall and downwards on the right.
    EXPECT_TRUE(Near(At(normals, 0.1f, 0.7f), {0.5f, 0.5f, 1, 1}));
    EXPECT_GT(At(normals, 0.250f, 0.7f).r, 0.55f) << "The left wall faces right.";
    EXPECT_LT(At(normals, 0.254f, 0.7f).r, 0.45f);

    // Smooth skin keeps the standard values (0.4, 0, 0.6, 0.2). The gloss texture repeats the
    // first of them, 0.4, in its three colours, and the specular texture the third, 0.6.
    EXPECT_TRUE(Near(At(Drawn(Index::HeadGMSA), 0.1f, 0.7f), {0.4f, 0, 0.6f, 0.2f}));
    EXPECT_TRUE(Near(At(Drawn(Index::HeadGlossTex), 0.1f, 0.7f), {0.4f, 0.4f, 0.4f, 1}));
    const test::Picture specular = Drawn(Index::HeadSpecTex);
    EXPECT_TRUE(Near(At(specular, 0.1f, 0.7f), {0.6f, 0.6f, 0.6f, 1}));
    // The highlight falls from 0.6 to below 0.4 inside the crease.
    EXPECT_LT(At(specular, 0.252f, 0.7f).r, 0.4f);
    // Drawing these textures marks nothing as changed, unlike the head image in the next test.
    EXPECT_FALSE(AvatarData::dirtyMembers().hasDirtyMembers());
}

TEST_F(Skin, TheHeadImageIsTheFrontOfTheFaceAndCountsAsAChange) {
    BeginWithEyebrow();
    // The front of the face starts at v = 0.4 and is 0.5 high, so v = 0.2 of the image is 0.5 in
    // the head texture, where the eyebrow lies.
    EXPECT_TRUE(Near(At(Drawn(Index::HeadImage), 0.5f, 0.2f), kHair));
    EXPECT_TRUE(AvatarData::dirtyMembers().IsExist(AvatarData::TextureFieldTraits(Index::HeadImage)));
}

TEST_F(Skin, AShapeLosesTheEyebrowAndIsDrawnAgainOnlyForAnotherSource) {
    BeginWithEyebrow();
    const auto build = [&](const auto& source) {
        return document->BuildShapeTextureExcludeEyebrow(ShapeTextureIndex::FaceFoundation, source);
    };
    const auto source = Upload(0, Color(1));
    const auto shape = build(source);
    // The eyebrow falls at (0.5, 0.2) of the shape, by the same region as in the head image, and
    // there the result is fully transparent. The centre lies on bare skin and keeps the source.
    EXPECT_TRUE(Near(At(ReadPixels(shape), 0.5f, 0.2f), Color(0)));
    EXPECT_TRUE(Near(ReadPixels(shape).center(), Color(1)));
    // The same source gives the same texture back without another drawing.
    EXPECT_EQ(build(source), shape);
    // The first source is destroyed here, so the second may well get its OpenGL name.
    EXPECT_TRUE(Near(ReadPixels(build(Upload(0, Color(0.6f)))).center(), Color(0.6f)));
}

TEST_F(Skin, AnEncodedTextureIsFoundAgainUnderThePathThatCameWithIt) {
    BeginWithEyebrow();
    bool saved = false;
    AvatarData::TextureFieldTraits(Index::HeadGMSA)
        .AsyncSaveTextureToBytes(nullptr, *document, [&](const auto& bytes, const std::string& path) {
            // The bytes are written to the path that came with them, since the document looks for
            // the texture there once its drawn textures are gone.
            bytes->SaveToFile(path);
            saved = true;
        });
    ASSERT_TRUE(FramesUntil([&] { return saved; }));
    document->ClearRuntimeData();
    // With the original face gone the texture cannot be drawn again, so what is found next must
    // come from the file.
    EXPECT_FALSE(document->GetTexture(Index::HeadOriginalTex));
    EXPECT_TRUE(document->headGMSATex().As<engine::Texture2D>()) << "Loaded, not drawn.";
    EXPECT_TRUE(Near(Drawn(Index::HeadGMSA).center(), {0.4f, 0, 0.6f, 0.2f}));
}

TEST_F(Skin, AKeptDrawingServesOnlyTheSameLookAndGivesTheBytesOfADrawing) {
    AddNeck();
    BeginWithEyebrow();
    document->primaryData()->SetFloat(PrimaryField::DemobrasionBilateral, 1);
    constexpr float kBlack[] = {0, 0, 0, 1};
    for (const Index index : {Index::HeadCurrentTex, Index::BodyCurrentTex}) {
        SCOPED_TRACE(static_cast<int>(index));
        const test::TempFolder folder;
        const std::string kept = (folder.path() / "texture").string();
        const auto files = [&] {
            std::map<std::string, std::string> contents;
            for (const auto& file : std::filesystem::directory_iterator(folder.path()))
                contents[file.path().filename().string()] = test::ReadFile(file.path());
            return contents;
        };
        const auto key = static_cast<std::uint32_t>(index);
        const Handle<engine::Texture> target = document->GetTexture(index);
        // An empty string here becomes a null path, which builds without keeping. The pixels are
        // read through `target`, fetched once above, so each build has to draw into that same
        // texture.
        const auto build = [&](const std::string& keptIn) {
            EXPECT_NE(AModules_AvatarData_BuildTexture(document->nativeHandle(), key,
                                                       keptIn.empty() ? nullptr : keptIn.c_str())
                          .texHandle,
                      0U);
            return ReadPixels(target).pixels;
        };
        const auto digest = [&] {
            return AModules_TextureFamily_GetPixelsDigest(document->nativeTextureFamily()->nativeHandle(), key);
        };
        document->primaryData()->SetFloat(PrimaryField::Whiten, 0.5f);
        const auto drawn = build({});
        // The digest is 0 as long as the pixels are not tied to a kept drawing. The masks use such
        // a digest to recognise the colours they were drawn from.
        EXPECT_EQ(digest(), 0U) << "drawn without keeping";
        EXPECT_TRUE(build(kept) == drawn);
        const std::uint32_t keptDigest = digest();
        EXPECT_NE(keptDigest, 0U);
        const auto one = files();
        EXPECT_EQ(one.size(), 1U);
        // Black wipes out the earlier drawing. Equal pixels after the next build then show that it
        // filled the texture again and did not just leave it alone.
        AModules_GpuImageProcessors_ClearRenderTexture(target->nativeTexture(), kBlack);
        EXPECT_TRUE(build(kept) == drawn) << "taken from the file";
        EXPECT_EQ(digest(), keptDigest);
        // Taking a kept drawing leaves the file unchanged, byte for byte.
        EXPECT_TRUE(files() == one);

        // The strength changes while the path stays the same. The second look gets a file of its
        // own next to the first, and a digest of its own.
        document->primaryData()->SetFloat(PrimaryField::Whiten, 0.2f);
        const auto other = build({});
        EXPECT_FALSE(other == drawn);
        EXPECT_TRUE(build(kept) == other) << "another look is drawn, not taken";
        const auto two = files();
        EXPECT_EQ(two.size(), 2U);
        EXPECT_NE(digest(), keptDigest);

        // Cuts both files in half, so that no whole drawing is left to take for either look.
        for (const auto& file : two)
            std::filesystem::resize_file(folder.path() / file.first, file.second.size() / 2);
        AModules_GpuImageProcessors_ClearRenderTexture(target->nativeTexture(), kBlack);
        EXPECT_TRUE(build(kept) == other) << "a damaged file is drawn anew";
        // The damaged file has been replaced under its own name, so the number of files does not
        // grow.
        EXPECT_EQ(files().size(), 2U);
    }

    // The editor is made through the C interface, so the test destroys it itself. It is given the
    // document's own textures as targets.
    const TessilHandle editor = AModules_PiFuEditor_New();
    const auto textureOf = [&](Index index) { return document->GetTexture(index)->nativeTexture(); };
    AModules_PiFuEditor_Initialize(editor, document->nativeHandle(), textureOf(Index::HeadCurrentTex),
                                   textureOf(Index::BodyCurrentTex), BodySkinMask()->nativeTexture());
    // Draws over both textures with strengths that the document does not hold. A digest left in
    // place would vouch for pixels that are gone.
    AModules_PiFuEditor_ProcessRT(editor, 0.5f, 0.5f);
    AModules_PiFuEditor_Destroy(editor);
    for (const Index index : {Index::HeadCurrentTex, Index::BodyCurrentTex}) {
        EXPECT_EQ(AModules_TextureFamily_GetPixelsDigest(document->nativeTextureFamily()->nativeHandle(),
                                                         static_cast<std::uint32_t>(index)),
                  0U)
            << "the editor's strengths are not the document's";
    }
}

TEST_F(Skin, WithoutTheStandardSkinABuildRaisesTheBox) {
    document->GetTexture(Index::HeadImage);
    EXPECT_THAT(host.BoxContents(), testing::ElementsAre("MemoryError"));
    // The head image normally counts as a change. A build that failed must not mark it, as there
    // is no new image.
    EXPECT_FALSE(AvatarData::dirtyMembers().hasDirtyMembers());
}

TEST_F(Skin, EveryPassOfTheDocumentGivesTheStateOfOpenGLBack) {
    AddNeck();
    BeginWithEyebrow();
    document->primaryData()->SetFloat(PrimaryField::DemobrasionBilateral, 1);
    document->primaryData()->SetFloat(PrimaryField::Whiten, 0.5f);
    const TessilHandle native = document->nativeHandle();
    // Hides the eyebrow, so that the passes below include painting it out and do not stop at the
    // plain drawing.
    AModules_AvatarData_SetRuntimeFlags(native, TessilDocumentFlag_HideEyebrow);
    const auto face = document->GetTexture(Index::HeadOriginalTex)->nativeTexture();
    // Builds the shape once beforehand. The pass further down asks for a shape from the same
    // source face.
    document->BuildShapeTextureExcludeEyebrow(ShapeTextureIndex::FaceFoundation,
                                              document->GetTexture(Index::HeadOriginalTex));
    const auto eyelid = inputs->MakeRenderTarget("eyelid", 1, 16, 16)->nativeTexture();

    std::vector<test::GlPass> passes;
    for (const Index index : {Index::HeadImage, Index::HeadCurrentTex, Index::BodyCurrentTex, Index::HeadNormalTex,
                              Index::HeadSpecTex, Index::HeadGlossTex, Index::HeadGMSA}) {
        // Makes the texture first, so that the pass itself redraws one that exists.
        document->GetTexture(index);
        // The passes run after this loop has ended, so they capture by value; a reference to
        // `index` would no longer be valid by then.
        passes.push_back({"texture " + std::to_string(static_cast<int>(index)), [=] {
                              return AModules_AvatarData_BuildTexture(native, static_cast<std::uint32_t>(index),
                                                                      nullptr)
                                         .texHandle != 0;
                          }});
    }
    const test::TempFolder folder;
    const std::string kept = (folder.path() / "head").string();
    // Stores the drawing, so that the pass after it takes the kept file and covers the loading
    // instead of the drawing.
    AModules_AvatarData_BuildTexture(native, TessilDocumentTexture_HeadCurrent, kept.c_str());
    passes.push_back({"a kept texture", [=] {
                          return AModules_AvatarData_BuildTexture(native, TessilDocumentTexture_HeadCurrent,
                                                                  kept.c_str())
                                     .texHandle != 0;
                      }});
    passes.push_back({"a shape without eyebrows", [=] {
                          return AModules_AvatarData_BuildShapeTextureExcludeEyebrow(
                                     native, TessilDocumentTexture_FirstShape + 1, face)
                                     .texHandle != 0;
                      }});
    passes.push_back({"the eyelid", [=] { return AModules_AvatarData_UpdateEyelidRT(native, eyelid, face); }});

    // Owned by the test and declared before the passes run, since the editor draws into these
    // textures and they have to outlive its last use.
    const Owned<engine::RenderTexture> head = Target(64), body = Target(64);
    const TessilHandle editor = AModules_PiFuEditor_New();
    const std::array targets{head->nativeTexture(), body->nativeTexture(), BodySkinMask()->nativeTexture()};
    // Set-up goes into the list before drawing, because the editor has no targets until it has
    // been initialised.
    passes.push_back(
        {"the skin editor's set-up", [=] {
             return AModules_PiFuEditor_Initialize(editor, native, targets[0], targets[1], targets[2]).headTex != 0;
         }});
    passes.push_back({"the skin editor", [=] {
                          AModules_PiFuEditor_ProcessRT(editor, 1, 0.5f);
                          return true;
                      }});

    test::ExpectEachGivesTheStateBack(passes);
    // Destroyed after the passes have run, as they hold the plain handle and do not keep the
    // editor alive.
    AModules_PiFuEditor_Destroy(editor);
}

TEST_F(Skin, TheSkinEditorDrawsWithItsOwnStrengthsAndTheBodyKeepsTheAlphaOfTheSkinMask) {
    const Color blemish = kOwn - Color(0.06f, 0.06f, 0.06f, 0);
    AddNeck(1);
    Begin([&](Vec2 uv) { return uv.x > 0.75f ? kHair : glm::distance(uv, Vec2(0.502f)) < 0.002f ? blemish : kOwn; });
    // The document's own strengths, which the editor must not take.
    document->primaryData()->SetFloat(PrimaryField::DemobrasionBilateral, 1);
    document->primaryData()->SetFloat(PrimaryField::Whiten, 1);
    const Owned<engine::RenderTexture> head = Target(256), body = Target(256);
    // `Initialize` takes these handles by reference and would fill empty ones with targets of its
    // own, hence the check that they come back unchanged.
    Handle<engine::RenderTexture> headRT = head, bodyRT = body;
    AModules::PiFuEditor editor;
    ASSERT_TRUE(editor.Initialize(headRT, bodyRT, *document, BodySkinMask()));
    EXPECT_EQ(headRT, head) << "The caller's targets are kept.";

    // With both strengths at 0 the blemish has to remain, although the document asks for full
    // smoothing and whitening.
    editor.ProcessRT(0, 0);
    EXPECT_LT(At(ReadPixels(head), 0.502f, 0.502f).r, kOwn.r - 0.04f);
    // The skin mask has alpha 0 left of u = 0.5 and 1 right of it. The body's colour is compared
    // on the right half, and the left shows that the alpha is carried over.
    const Color plainBody = At(ReadPixels(body), 0.75f, 0.5f);
    EXPECT_FLOAT_EQ(plainBody.a, 1);
    EXPECT_FLOAT_EQ(At(ReadPixels(body), 0.25f, 0.5f).a, 0);

    // How much darker the blemish is than the skin four texels beside it.
    const auto blemishDepth = [&] {
        const test::Picture drawn = ReadPixels(body);
        return At(drawn, kBodyBlemish.x + 4.0f / 256, kBodyBlemish.y).r - At(drawn, kBodyBlemish.x, kBodyBlemish.y).r;
    };
    // The blemish is 0.06 darker in the standard body, and the red tone of 0.5 halves that to
    // 0.03. At least half of it must be visible here, or the check after smoothing would say
    // nothing.
    const float blemished = blemishDepth();
    EXPECT_GT(blemished, 0.015f);

    editor.ProcessRT(1, 0);
    const test::Picture smooth = ReadPixels(head);
    EXPECT_TRUE(Near(At(smooth, 0.502f, 0.502f), kOwn, 0.015f));
    EXPECT_TRUE(Near(At(smooth, 0.753f, 0.5f), kHair));
    EXPECT_LT(std::abs(blemishDepth()), blemished / 3) << "The body is smoothed too.";

    editor.ProcessRT(1, 1);
    EXPECT_GT(At(ReadPixels(head), 0.25f, 0.5f).r, kOwn.r + 0.1f);
    const test::Picture whiteBody = ReadPixels(body);
    EXPECT_GT(At(whiteBody, 0.75f, 0.5f).r, plainBody.r + 0.1f);
    // Changing both strengths must leave the alpha alone: 0 on the masked half and 1 on the other.
    EXPECT_FLOAT_EQ(At(whiteBody, 0.25f, 0.5f).a, 0);
    EXPECT_FLOAT_EQ(At(whiteBody, 0.75f, 0.5f).a, 1);

    // The brightness is not an argument of the editor. Halving it in the document has to reach the
    // next redraw, with no new set-up.
    document->primaryData()->SetFloat(PrimaryField::BodyBrightMultiply, 0.5f);
    editor.ProcessRT(1, 1);
    EXPECT_LT(At(ReadPixels(body), 0.75f, 0.5f).r, At(whiteBody, 0.75f, 0.5f).r - 0.1f)
        << "The body follows the document's brightness from one redraw to the next.";
}

TEST_F(Skin, TheSkinEditorFollowsAnEyebrowStyleChosenBetweenRedraws) {
    AddNeck();
    BeginWithEyebrow();
    const Owned<engine::RenderTexture> head = Target(256), body = Target(64);
    Handle<engine::RenderTexture> headRT = head, bodyRT = body;
    AModules::PiFuEditor editor;
    // The skin mask is optional: null is accepted and the head is drawn as usual.
    ASSERT_TRUE(editor.Initialize(headRT, bodyRT, *document, nullptr));
    for (const std::uint8_t style : {0, 3, 0}) {
        document->primaryData()->faceShapeParamters()->SetByteParam(AModules::AvatarFaceShape::ParamKey_EyebrowType,
                                                                    style);
        document->UpdateSelfEyebrowVisibility();
        // Half smoothing is on, so the comparison below allows 0.02. That is far less than the
        // distance between hair and skin, and the two cannot be confused.
        editor.ProcessRT(0.5f, 0);
        EXPECT_TRUE(Near(ReadPixels(head).center(), style ? kOwn : kHair, 0.02f)) << int{style};
    }
}

TEST_F(Skin, TheSkinEditorDestroysOnlyTheTargetsThatItMade) {
    AddNeck();
    Begin([](Vec2) { return kOwn; });
    // The baseline for the check below: after the refused set-up just the test's own head target
    // may have been added.
    const std::size_t objects = engine::LiveObjectCount();
    const Owned<engine::RenderTexture> head = Target(16);
    Handle<engine::RenderTexture> headRT = head, none;
    // The two targets go together. One given and one empty is refused, and the count afterwards
    // shows that no half-made target is left behind.
    EXPECT_THROW(AModules::PiFuEditor().Initialize(headRT, none, *document, {}), engine::InvalidOperationError);
    EXPECT_EQ(engine::LiveObjectCount(), objects + 1);

    // Both are empty, so the editor makes the targets itself, 1024 texels a side, and returns them
    // through these handles.
    Handle<engine::RenderTexture> ownHead, ownBody;
    {
        AModules::PiFuEditor editor;
        ASSERT_TRUE(editor.Initialize(ownHead, ownBody, *document, {}));
        ASSERT_TRUE(ownHead && ownBody);
        EXPECT_EQ(ownHead->width(), 1024);
        EXPECT_EQ(ownBody->height(), 1024);
        editor.ProcessRT(0, 0);
        EXPECT_TRUE(Near(At(ReadPixels(ownHead), 0.5f, 0.5f), kOwn));

        // Detaching gives the target up from its owner, so nobody but the test destroys it, at the
        // end of this block.
        Handle<engine::RenderTexture> bodyRT = Target(16).Detach();
        AModules::PiFuEditor borrowing;
        ASSERT_TRUE(borrowing.Initialize(headRT, bodyRT, *document, {}));
        borrowing.Destroy();
        // Destruction takes effect with the frame, so a target that was wrongly destroyed would
        // show as an empty handle just after this.
        Frames(1);
        EXPECT_TRUE(headRT && bodyRT);
        engine::Destroy(bodyRT);
    }
    // The inner editor went out of scope above, and after one frame the handles to the targets
    // that it had made read as empty.
    Frames(1);
    EXPECT_FALSE(ownHead || ownBody);
}

TEST_F(Skin, TheSkinEditorDrawsNothingOnceTheDocumentsTargetsAreGone) {
    AddNeck(1);
    Begin([](Vec2) { return kOwn; });
    Handle<engine::RenderTexture> head = document->GetTexture(Index::HeadCurrentTex).As<engine::RenderTexture>();
    Handle<engine::RenderTexture> body = document->GetTexture(Index::BodyCurrentTex).As<engine::RenderTexture>();
    ASSERT_TRUE(head && body);
    AModules::PiFuEditor editor;
    ASSERT_TRUE(editor.Initialize(head, body, *document, BodySkinMask()));
    // The OpenGL names are copied now, since the handles read as empty once their textures are
    // destroyed.
    const std::array names{head->nativeTexture(), body->nativeTexture()};

    // The targets belong to the document's own textures, so they go with it while the editor still
    // refers to them.
    document = nullptr;
    inputs = nullptr;
    Frames(1);
    ASSERT_FALSE(head || body);
    const std::size_t objects = engine::LiveObjectCount();
    // Run through the class and then through the C interface: both have to notice the missing
    // targets and create no objects.
    editor.ProcessRT(1, 1);
    const TessilHandle native = editor.nativeHandle();
    AModules_PiFuEditor_ProcessRT(native, 1, 1);
    EXPECT_EQ(engine::LiveObjectCount(), objects);
    for (const GLuint name : names)
        EXPECT_FALSE(glIsTexture(name)) << "Drawing would have brought the name back.";
}
