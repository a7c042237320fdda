/*
 * Takes small textures with known pixels from a TextureDataEntity through a keyed TextureFamily to
 * the GPU, and through TextureSaver back to an entity, reading pixels back to compare. Loads run
 * both at once and in the background, where a test runs frames until the callback has delivered a
 * texture or null. Many checks rest on Handle turning null once its texture is destroyed, so a
 * handle kept from earlier shows whether a key, a spare or a pending job still held the texture.
 * The same pixels serve as raw RGBA and as PNG, since the two are loaded from different bytes.
 */
#include "document/TextureFamily.h"
#include "document/TextureSaver.h"
#include "document/entities/TextureData.h"
#include "engine/graphics/RenderTexture.h"
#include "io/ASerialization.h"
#include "tests/io/IoTest.h"
#include "tests/support/GraphicsTest.h"

#include <GLES3/gl31.h>

namespace {

using namespace test;
using ADE::TextureDataEntity;
using AModules::TextureFamily;
using engine::Texture, engine::TextureFormat;
using testing::ElementsAre;
namespace TextureSaver = AModules::TextureSaver;

/// 2 x 2: red and green below, blue and a translucent white above.
const Bytes kCorners{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 64};

// Builds a square entity without checking that the bytes fit the size, format or mip count; the
// tests for damaged data depend on that.
Ref<TextureDataEntity> Entity(int size, TextureFormat format, const Bytes& bytes, int mipCount = 1) {
    auto entity = MakeRef<TextureDataEntity>();
    entity->setName("sample");
    entity->setWidth(size);
    entity->setHeight(size);
    entity->setFormat(static_cast<std::uint32_t>(format));
    entity->setMipCount(mipCount);
    entity->setTextureBuffer(MakeRef<AIO::DataChunk>(bytes));
    return entity;
}

// Gives a new entity on each call. That matters because loading may change the entity, as the
// small ETC2 texture shows when its height grows from 2 to 4.
Ref<TextureDataEntity> Corners() {
    return Entity(2, TextureFormat::RGBA32, kCorners);
}

Ref<TextureDataEntity> CornersAsPng() {
    return TextureDataEntity::FromImageFile(MakeRef<AIO::DataChunk>(engine::EncodePng({2, 2, kCorners})));
}

class TextureTest : public GraphicsTest {
protected:
    // The callback holds the fixture's address and records null results too, so the length of the
    // list counts completed loads, not successful ones.
    TextureFamily::LoadCallback Record() {
        return [this](Handle<Texture> texture) { loaded.push_back(texture); };
    }

    // Loads under key 0 and empties the list first, so that front() can't be the result of an
    // earlier load. Null comes back both for a load that failed and for one that didn't finish
    // while FramesUntil ran.
    Handle<Texture> LoadInBackground(const Ref<TextureDataEntity>& entity) {
        loaded.clear();
        family->AsyncLoadNativeTexture(nullptr, 0, entity, Record());
        return FramesUntil([&] { return !loaded.empty(); }) ? loaded.front() : nullptr;
    }

    static void StartRenderSystem(std::vector<std::uint32_t> formats) {
        RenderSystem_Initialize(formats.data(), formats.size(), 0.5f, engine::GraphicsDevice::IssuePluginEvent);
    }

    Ref<TextureFamily> family = MakeRef<TextureFamily>();
    std::vector<Handle<Texture>> loaded;
};

TEST_F(TextureTest, EveryFormatReachesTheGpu) {
    const Color orange{1, 0.5f, 0, 1};
    // One colour at three quarters of full, plus the smallest modifier.
    const Bytes etc{0xCC, 0, 0, 0, 0, 0, 0, 0};
    // The red nibble 0xC widens to 0xCC, which is 204, and the smallest modifier adds 2 to each
    // channel: 206, 2, 2.
    const Color etcColour{206 / 255.0f, 2 / 255.0f, 2 / 255.0f, 1};
    // An ETC2 alpha block goes before the colour block. With a base of 51 and a multiplier of
    // zero, each pixel has alpha 51 / 255 = 0.2.
    Bytes etcAlpha{51, 0, 0, 0, 0, 0, 0, 0};
    etcAlpha.insert(etcAlpha.end(), etc.begin(), etc.end());
    // The block formats need 4 x 4 pixels for one block. In the DXT1 block the end colours are
    // 0xF800 and 0x001F, and 0xAA repeats index 2, so the result is two thirds red and one third
    // blue. In the DXT5 block the three alpha index bytes repeat code 2, giving (6 * 255 + 0) / 7.
    const std::tuple<TextureFormat, int, Bytes, Color> cases[] = {
        {TextureFormat::RGB24, 1, {255, 128, 0}, orange},
        {TextureFormat::RGBA32, 1, {255, 128, 0, 255}, orange},
        {TextureFormat::ARGB32, 1, {255, 255, 128, 0}, orange},
        // A third of the way from red to blue.
        {TextureFormat::DXT1, 4, {0, 0xF8, 0x1F, 0, 0xAA, 0xAA, 0xAA, 0xAA}, {2 / 3.0f, 0, 1 / 3.0f, 1}},
        // Green, a seventh of the way from opaque to clear.
        {TextureFormat::DXT5,
         4,
         {255, 0, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0xE0, 7, 0, 0, 0, 0, 0, 0},
         {0, 1, 0, 6 / 7.0f}},
        {TextureFormat::ETC2_RGB, 4, etc, etcColour},
        {TextureFormat::ETC2_RGBA8, 4, etcAlpha, {Vec3(etcColour), 0.2f}},
    };
    EXPECT_FALSE(RenderSystem_IsInitialized());
    // Each format must give the same colour whether or not the GPU takes DXT itself; the check
    // after the inner loop proves that the two rounds really differ, by the format in which a DXT1
    // texture ends up.
    for (const bool gpuDecodesDxt : {false, true}) {
        StartRenderSystem(gpuDecodesDxt ? std::vector<std::uint32_t>{10, 12} : std::vector<std::uint32_t>{});
        EXPECT_TRUE(RenderSystem_IsInitialized());
        for (const auto& [format, size, bytes, colour] : cases) {
            SCOPED_TRACE(static_cast<int>(format));
            const auto entity = Entity(size, format, bytes);
            EXPECT_TRUE(Near(ReadPixels(family->LoadNativeTexture(0, entity)).center(), colour));
            const Handle<Texture> texture = LoadInBackground(entity);
            EXPECT_TRUE(Near(ReadPixels(texture).center(), colour));
            // Saves while key 0 still holds the texture, then loads the result under key 1, so the
            // colour must also survive a round trip through the saver.
            const auto saved = TextureSaver::SyncSave(texture, true);
            EXPECT_TRUE(Near(ReadPixels(family->LoadNativeTexture(1, saved)).center(), colour));
        }
        EXPECT_EQ(LoadInBackground(Entity(4, TextureFormat::DXT1, Bytes(8)))->format(),
                  gpuDecodesDxt ? TextureFormat::DXT1 : TextureFormat::RGBA32);
    }
}

TEST_F(TextureTest, ImageFileLoadsAsItIsOrDecompressed) {
    const auto entity = CornersAsPng();
    EXPECT_EQ(LoadInBackground(entity)->GetImage().rgba, kCorners);
    // With a width of zero the load must still succeed, so the size has to come from the image
    // file and not from the entity.
    entity->setWidth(0);
    EXPECT_EQ(family->LoadNativeTexture(0, entity)->GetImage().rgba, kCorners);

    // A 2 x 2 image has only two levels, 2 x 2 and 1 x 1, so the count of 9 must come down to 2
    // when the entity is decompressed.
    entity->setMipCount(9);
    entity->DecompressNative();
    const auto stored =
        AIO::ASerialization::LoadFromDataChunk<TextureDataEntity>(AIO::ASerialization::SaveToDataChunk(entity));
    EXPECT_EQ(std::tuple(stored->width(), stored->height(), stored->mipCount()), std::tuple(2, 2, 2));
    Bytes chain = kCorners;
    // The 1 x 1 level is the mean of the four corners: each colour channel is 510 / 4 = 127.5,
    // rounded to 128, and alpha is (3 * 255 + 64) / 4 = 207.25, rounded to 207.
    chain.insert(chain.end(), {128, 128, 128, 207});
    EXPECT_EQ(stored->textureBuffer()->ToBytes(), chain);
}

TEST_F(TextureTest, PixelsThatBeginLikeAnImageFileStayPixels) {
    // FF D8 FF is how a JPEG file starts, yet these four bytes are exactly one RGBA32 pixel.
    const Bytes pink{0xFF, 0xD8, 0xFF, 0xFF};
    EXPECT_EQ(family->LoadNativeTexture(0, Entity(1, TextureFormat::RGBA32, pink))->GetImage().rgba, pink);
}

TEST_F(TextureTest, DamagedEntityFailsOnlyItsTexture) {
    Bytes cutPng = engine::EncodePng({2, 2, kCorners});
    cutPng.resize(cutPng.size() / 2);
    // The first three hold 16 bytes where 64, 20 and 64 are needed: 4 x 4 pixels of 4 bytes, a 2 x
    // 2 level plus a 1 x 1 level, and four DXT5 blocks of 16. The others have a negative size, an
    // unknown format and a PNG cut in half.
    for (const auto& entity :
         {Entity(4, TextureFormat::RGBA32, kCorners), Entity(2, TextureFormat::RGBA32, kCorners, 2),
          Entity(8, TextureFormat::DXT5, Bytes(16)), Entity(-1, TextureFormat::RGBA32, kCorners),
          Entity(2, TextureFormat{77}, kCorners), Entity(0, TextureFormat::ARGB32, cutPng)}) {
        EXPECT_FALSE(family->LoadNativeTexture(0, entity));
        EXPECT_FALSE(LoadInBackground(entity));
        EXPECT_FALSE(family->GetNativeTexture(0));
    }
    EXPECT_TRUE(Logged("TextureFamily SetNativeTexture null texture. key:0"));
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(TextureTest, SmallCompressedTextureIsRaisedToOneBlock) {
    // Two levels of 8 bytes each, because a 4 x 4 and a 2 x 2 level both take one whole block. The
    // new size is written to the entity as well as to the texture.
    const auto entity = Entity(2, TextureFormat::ETC2_RGB, Bytes(16), 2);
    EXPECT_EQ(LoadInBackground(entity)->width(), 4);
    EXPECT_EQ(entity->height(), 4);
}

TEST_F(TextureTest, TextureIsReusedUnlessItsSizeOrKindDiffers) {
    const auto first = family->SetTexture(0, 4, 4, TextureFormat::RGBA32, 1, false);
    // A different pixel format alone doesn't replace the texture; the one already under the key is
    // returned.
    EXPECT_EQ(family->SetTexture(0, 4, 4, TextureFormat::RGB24, 1, false), first);
    // Asking for a render target does replace a plain texture, and the old handle turns null. The
    // reverse doesn't hold: the plain request that follows is content with the target.
    const auto target = family->SetTexture(0, 4, 4, TextureFormat::RGBA32, 1, true);
    EXPECT_FALSE(first);
    EXPECT_EQ(family->SetTexture(0, 4, 4, TextureFormat::RGBA32, 1, false), target);
    EXPECT_FALSE(family->SetTexture(0, 0, 4, TextureFormat::RGBA32, 1, false));
    EXPECT_THAT(host.BoxContents(), ElementsAre("MemoryError"));
}

TEST_F(TextureTest, RenderTargetThatAKeyLosesServesTheNextOfItsSizeOnlyWhereSparesAreKept) {
    // Spares aren't kept by default, so losing the key destroys the target at once.
    const Handle<Texture> freed = family->MakeRenderTarget("mask", 0, 4, 4);
    family->RemoveNativeTexture(0);
    EXPECT_FALSE(freed);

    family->setKeepsSpareTargets(true);
    const Handle<Texture> first = family->MakeRenderTarget("mask", 0, 4, 4);
    const Handle<Texture> other = family->MakeRenderTarget("other", 1, 8, 8);
    // The key no longer finds the target, but the handle stays alive because the family now keeps
    // it as a spare.
    family->RemoveNativeTexture(0);
    EXPECT_FALSE(family->GetNativeTexture(0));
    ASSERT_TRUE(first);
    // Neither a target of another size nor a plain texture of the same size may take the spare;
    // only the matching target request under key 4 does, and it gives the spare its new name.
    EXPECT_NE(family->MakeRenderTarget("larger", 2, 8, 8), first);
    EXPECT_NE(family->SetTexture(3, 4, 4, TextureFormat::RGBA32, 1, false), first);
    const Handle<Texture> again = family->MakeRenderTarget("again", 4, 4, 4);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->name(), "again");
    EXPECT_EQ(family->GetNativeTexture(4), first);
    // Taken once only.
    family->RemoveNativeTexture(1);
    EXPECT_NE(family->MakeRenderTarget("mask", 5, 4, 4), first);

    // Clears both kinds at once: the first target is in use under key 4, while the 8 x 8 one is a
    // spare since key 1 was removed.
    family->ClearTextures();
    EXPECT_FALSE(first);
    EXPECT_FALSE(other);
}

TEST_F(TextureTest, LibraryTextureGoesWithItsKey) {
    // Kept as a plain GL name, which can still be queried after the texture is gone. A request for
    // the same size must leave that name valid, and removing the key must delete it.
    const auto name = family->LoadNativeTexture(0, CornersAsPng())->nativeTexture();
    family->SetTexture(0, 2, 2, TextureFormat::RGBA32, 1, false);
    EXPECT_TRUE(glIsTexture(name));
    family->RemoveNativeTexture(0);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureTest, UpdateCopiesWhateverTheStateAndLeavesItAlone) {
    const auto source = family->LoadNativeTexture(0, Corners());
    // Fills the destination with zeros first, so the later copy goes over an existing texture and
    // can't pass on pixels left from before.
    family->UpdateTexture("ao_1", 1, family->LoadNativeTexture(2, Entity(2, TextureFormat::RGBA32, Bytes(16))));
    const auto state = [] {
        std::vector<GLint> values;
        for (const GLenum name : {GL_SCISSOR_TEST, GL_CURRENT_PROGRAM, GL_FRAMEBUFFER_BINDING, GL_TEXTURE_BINDING_2D,
                                  GL_ACTIVE_TEXTURE, GL_VERTEX_ARRAY_BINDING, GL_UNPACK_ALIGNMENT})
            glGetIntegerv(name, &values.emplace_back());
        return values;
    };
    // A draw that obeyed this scissor box would reach just one of the four pixels, and the
    // comparison with all corners would fail.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    const auto before = state();
    const auto copy = family->UpdateTexture("ao_1", 1, source);
    EXPECT_EQ(state(), before);
    glDisable(GL_SCISSOR_TEST);

    EXPECT_TRUE(copy.As<engine::RenderTexture>());
    EXPECT_EQ(copy->GetImage().rgba, kCorners);
}

TEST_F(TextureTest, ALoadedTextureHasTheDigestOfItsBytesInTheBackgroundAsAtOnce) {
    const auto png = CornersAsPng();
    LoadInBackground(png);
    // The digest follows the stored bytes and the way they are decoded, not the visible pixels.
    // Zero stands for no digest, which is what a key has after UpdateTexture draws into it.
    const std::uint32_t digest = family->PixelsDigest(0);
    EXPECT_NE(digest, 0U);
    family->LoadNativeTexture(1, CornersAsPng());
    EXPECT_EQ(family->PixelsDigest(1), digest) << "the same bytes";
    family->LoadNativeTexture(1, Corners());
    EXPECT_NE(family->PixelsDigest(1), digest) << "the same pixels stored otherwise";
    family->LoadNativeTexture(2, png, true);
    EXPECT_NE(family->PixelsDigest(2), digest) << "decoded otherwise";
    family->UpdateTexture("copy", 1, family->GetNativeTexture(0));
    EXPECT_EQ(family->PixelsDigest(1), 0U) << "drawn over";
}

TEST_F(TextureTest, SecondLoadOfAKeyDropsTheFirst) {
    family->AsyncLoadNativeTexture(nullptr, 0, Entity(2, TextureFormat::RGBA32, Bytes(16)), Record());
    family->AsyncLoadNativeTexture(nullptr, 0, AIO::ASerialization::SaveToDataChunk(Corners()), Record());
    // No frame has run yet, so the first load must be completed with null inside the second call.
    // The frames run later give its zero pixels a chance to arrive late and overwrite the corners.
    EXPECT_THAT(loaded, ElementsAre(nullptr));
    ASSERT_TRUE(FramesUntil([&] { return loaded.size() == 2; }));
    Frames(3);
    EXPECT_EQ(loaded.at(1)->GetImage().rgba, kCorners);
}

TEST_F(TextureTest, PendingLoadHoldsTheFamilyUntilItEndsHoweverItEnds) {
    // Each ending is paired with whether the callback then gets a texture. Shutdown isn't final:
    // the second entity starts a new load after it, which must be pending as well.
    const std::pair<std::function<void(TextureFamily&)>, bool> endings[] = {
        {[](TextureFamily&) {}, true},
        {[](TextureFamily& target) { target.RemoveNativeTexture(0); }, false},
        {[](TextureFamily& target) { target.ClearTextures(); }, false},
        {[](TextureFamily&) { TextureFamily::Shutdown(); }, false},
    };
    for (const auto& [end, delivers] : endings) {
        for (const auto& entity : {Corners(), CornersAsPng()}) {
            std::vector<bool> results;
            auto held = MakeRef<TextureFamily>();
            // Lets the test look at the family without keeping its native side alive;
            // nativeHandle() turns null when the last Ref is gone, and after the next lines only
            // the pending load has one.
            const auto watched = held.shared();
            held->AsyncLoadNativeTexture(nullptr, 0, entity, [&](auto texture) { results.push_back(bool(texture)); });
            held = nullptr;
            ASSERT_TRUE(watched->nativeHandle());
            end(*watched);
            ASSERT_TRUE(FramesUntil([&] { return !results.empty(); }));
            // Extra frames would expose a second callback, since the list must hold exactly one
            // result.
            Frames(3);
            EXPECT_THAT(results, ElementsAre(delivers));
            EXPECT_FALSE(watched->nativeHandle());
        }
    }
}

TEST_F(TextureTest, RuntimeDataBuildsItsTextureAndLosesItWithTheLastReference) {
    const auto runtime = MakeRef<TextureData>(Corners());
    // The texture lives as long as a RuntimeRef does; the plain Ref in runtime doesn't keep it.
    RuntimeRef<TextureData> user = runtime;
    std::vector<int> calls;
    runtime->AsyncBuildRuntimeData(nullptr, [&] { calls.push_back(1); });
    // Joins the build already under way. Waiting for the first call is enough for both, so they
    // must come together and in the order of the requests.
    runtime->AsyncBuildRuntimeData(nullptr, [&] { calls.push_back(2); });
    ASSERT_TRUE(FramesUntil([&] { return !calls.empty(); }));
    EXPECT_THAT(calls, ElementsAre(1, 2));
    const auto texture = runtime->tex();
    EXPECT_EQ(texture->GetImage().rgba, kCorners);

    user = nullptr;
    EXPECT_FALSE(texture);
    // No frame runs before tex() is read, so without a callback the texture must be available
    // straight away, even after an earlier one was released.
    runtime->AsyncBuildRuntimeData(nullptr);
    EXPECT_TRUE(runtime->tex());
}

TEST_F(TextureTest, SaverTakesThePixelsDuringTheCall) {
    for (const bool hasAlpha : {true, false}) {
        Ref<AIO::DataChunk> file;
        const auto texture = family->LoadNativeTexture(0, Corners());
        TextureSaver::AsyncSaveToDataChunk(nullptr, texture, hasAlpha, AIO::ResourcePlatform::Any,
                                           [&](const auto& chunk) { file = chunk; });
        // A second save of the same texture is refused while the first is pending.
        EXPECT_THROW(TextureSaver::AsyncSave(nullptr, texture, hasAlpha, {}), engine::DuplicateKeyError);
        // Destroys the source before the save has finished, so the pixels must have been read
        // during the call above.
        family->ClearTextures();
        ASSERT_TRUE(FramesUntil([&] { return bool(file); }));

        const auto entity = AIO::ASerialization::LoadFromDataChunk<TextureDataEntity>(file);
        EXPECT_EQ(entity->name(), "sample");
        const Picture picture = ReadPixels(family->LoadNativeTexture(0, entity));
        // 0.002 is less than one step of 1 / 255, so with alpha the pixels must match exactly;
        // 0.15 allows about 38 steps.
        const float tolerance = hasAlpha ? 0.002f : 0.15f;
        EXPECT_TRUE(Near(picture.at(0, 0), {1, 0, 0, 1}, tolerance));
        EXPECT_TRUE(Near(picture.at(1, 1), {1, 1, 1, hasAlpha ? 64 / 255.0f : 1}, tolerance));
    }
}

TEST_F(TextureTest, FailedOrAbandonedEncodingStillCompletes) {
    // More than a million pixels wide, beyond what the GPU accepts, so the failure shows when the
    // saver needs its pixels.
    const Owned<engine::Texture2D> uncreatable = engine::Create<engine::Texture2D>(1 << 20, 1);
    for (const bool shutDown : {false, true}) {
        const auto box =
            std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::QuitApp);
        std::vector<bool> results;
        // One round fails by itself, the other is cut off by Shutdown with a good texture. Both
        // must call back exactly once with null and leave an error in the box.
        TextureSaver::AsyncSave(box, shutDown ? family->LoadNativeTexture(0, Corners()) : Handle<Texture>(uncreatable),
                                true, [&](const auto& entity) { results.push_back(bool(entity)); });
        if (shutDown)
            TextureSaver::Shutdown();
        ASSERT_TRUE(FramesUntil([&] { return !results.empty(); }));
        Frames(3);
        EXPECT_THAT(results, ElementsAre(false));
        EXPECT_TRUE(box->hasError());
    }
    // Without a box or callback, the same failure comes out as an exception.
    EXPECT_THROW(TextureSaver::SyncSave(uncreatable, true), engine::OutOfMemoryError);
}

} // namespace
