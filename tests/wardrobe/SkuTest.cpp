/*
 * Tests how a Sku is completed from its message, how colour texts are parsed, and how SkuAdapter
 * reads its file versions 0 to 12. AdapterFile writes the layout of a given version field by
 * field, and the tests compare what Read makes of it. Its branches therefore have to follow the
 * reader's order exactly, since one field too many shifts everything after it.
 */
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarLightingDataEntity.h"
#include "document/entities/SkinnedClothBlueprintDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "tests/support/EngineTest.h"
#include "tests/support/HandMadeFile.h"
#include "tests/wardrobe/Products.h"

namespace {

using AShop::Sku, AShop::SkuAdapter;
using test::Chunk, test::HandMadeFile, test::Keys, test::SkuMessage;
using testing::ElementsAre;
using SkuTest = test::EngineTest;

TEST_F(SkuTest, ConflictsAndTagsAreCompletedFromTheComponents) {
    // Conflicts given come first, then each component's own type unless already listed: {1050}
    // with components 1050 and 1040 gives {1050, 1040}. Only when none are given do face parts add
    // more: a lip is preceded by the whole face, 3120, and the whole face claims 3040 to 3110, but
    // 3070 claims just itself.
    const struct {
        Keys components, conflicts, expected;
        const char* tag;
    } cases[] = {
        {{3020}, {}, {3120, 3020}, "lip"},
        {{3120}, {}, {3040, 3050, 3060, 3070, 3080, 3090, 3100, 3110, 3120}, "wholeFace"},
        {{3070}, {}, {3070}, "eyeLash"},
        {{3020}, {3040}, {3040, 3020}, "lip"},
        {{1050, 1040}, {1050}, {1050, 1040}, "suit"},
        {{1030}, {}, {1030}, "pants"},
        {{1060}, {}, {1060}, "suit"},
    };
    for (const auto& [components, conflicts, expected, tag] : cases) {
        const Sku sku(SkuMessage("id", components, conflicts));
        EXPECT_EQ(sku.conflictTypes, expected);
        EXPECT_THAT(sku.tags, ElementsAre(tag));
    }
}

TEST_F(SkuTest, ColourTextsAreParsedLeniently) {
    // A colour needs at least two numbers; a third one missing becomes 0, a missing alpha 255, and
    // a value above 255 becomes 0. Bracketed groups give one colour each, and those without two
    // numbers are dropped. "255" still parses because its digits are split into 25 and 5.
    const std::pair<const char*, std::vector<Color32>> cases[] = {
        {"255,128,0", {{255, 128, 0, 255}}},
        {"rgb 1 , 2 3,4,5", {{1, 2, 3, 4}}},
        {"(10,20,30,40)( 1,2)(x)(7)", {{10, 20, 30, 40}, {1, 2, 0, 255}}},
        {"300,5", {{0, 5, 0, 255}}},
        {"1,2,,4", {{1, 2, 0, 4}}},
        {"255", {{25, 5, 0, 255}}},
        {"1;2,3", {{2, 3, 0, 255}}},
        {"", {}},
        {"red", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Sku::ParseColorValue(text), expected) << text;
}

/// A coat with everything that the version can hold.
Ref<AIO::DataChunk> AdapterFile(std::uint32_t v, bool clothFlag = true) {
    HandMadeFile file("clstit__", v);
    // Before version 9 these texts are stored in the obsolete string form.
    const auto texts = [&](std::initializer_list<const char*> values) {
        for (const char* value : values)
            v >= 9 ? file(value) : file.Obsolete(value);
    };
    // Up to version 9 the file opens with four texts, a list and a tag; version 10 has five texts
    // instead, and later ones have neither. The comma keeps all the writes under one condition.
    if (v <= 9)
        texts({"a", "b", "c", "d"}), file(1, 1000, 1), texts({"tag"});
    if (v == 10)
        texts({"a", "b", "c", "d", "e"});
    file(true);

    if (v >= 12)
        file(2);
    texts({"coat", "icon", "url"});
    if (v >= 3)
        texts({"rustle"});
    if (v >= 12)
        texts({"red", "255,0,0"});
    // Two conflict types and one tag. Older files lack them, so their claimed types come from the
    // component alone: {1050}.
    if (v >= 10)
        file(2, 1040, 1050, 1, "outer");

    file(1);
    if (v >= 12)
        file(2);
    // Category 1, sub-category 50 and a skin overlay mask of 6.
    file(1, 50, 6);
    if (v >= 2)
        texts({"mask"});
    file(false, false, false, false);
    // Only versions 5 to 7 say whether an animation set follows. From version 1 on the others
    // always hold one, so `clothFlag` may be false only for those three.
    if (v >= 5 && v <= 7)
        file(int{clothFlag});
    if (v >= 1 && clothFlag)
        file.writer.WriteNativeEmbededObject(MakeRef<ADE::AvatarClothAnimationSetDataEntity>());
    if (v >= 4)
        file.writer.WriteNativeEmbededObject(MakeRef<ADE::TextureDataEntity>());
    if (v >= 6)
        file.writer.WriteEmbedObject(MakeRef<ADE::AvatarLightingDataEntity>());
    if (v >= 12)
        file.writer.WriteNativeEmbededObject(MakeRef<ADE::SkinnedClothBlueprintDataEntity>());
    return file(Chunk("texture"), 0, Chunk("base")).Finish();
}

Ref<SkuAdapter> Read(const Ref<AIO::DataChunk>& file) {
    return ABase::Utility::ReadFromFileBytes<SkuAdapter>(file);
}

TEST_F(SkuTest, AdapterFilesOfEveryVersionLoad) {
    for (std::uint32_t v = 0; v <= 12; ++v) {
        SCOPED_TRACE(v);
        const Sku sku = Read(AdapterFile(v))->sku.value();
        EXPECT_EQ(sku.url, "url");
        EXPECT_EQ(sku.changeSfx, v >= 3 ? "rustle" : "");
        EXPECT_EQ(sku.colorValues().size(), v >= 12 ? 1U : 0U);
        EXPECT_EQ(sku.claimedTypes(), v >= 10 ? (Keys{1040, 1050}) : Keys{1050});

        const AShop::SkuComponent& coat = Require(sku.GetModelData(1, 50), "coat");
        EXPECT_EQ(coat.skinOverlayMask, 6U);
        EXPECT_EQ(coat.skinMaskCachePath, v >= 2 ? "mask" : "");
        EXPECT_EQ(bool(coat.clothAnimationSet), v >= 1);
        EXPECT_EQ(bool(coat.bodyMaskTextureData), v >= 4);
        EXPECT_EQ(bool(coat.lightingData), v >= 6);
        EXPECT_EQ(bool(coat.skinnedClothBlueprintData), v >= 12);
        EXPECT_EQ(test::Text(coat.baseResourceData), "base");
    }
    // Without the set the body mask must still be found, which shows that the reader skipped
    // nothing else.
    const AShop::SkuComponent unflagged = Read(AdapterFile(5, false))->sku->components.at(0);
    EXPECT_FALSE(unflagged.clothAnimationSet);
    EXPECT_TRUE(unflagged.bodyMaskTextureData);
    // A single false in place of the SKU is a valid file with no SKU.
    EXPECT_FALSE(HandMadeFile("clstit__", 12)(false).ReadAs<SkuAdapter>()->sku);
    // The body is laid out as for version 12, so the version number alone causes the refusal.
    EXPECT_THROW(Read(AdapterFile(13)), engine::FormatError);
}

TEST_F(SkuTest, AdapterWritesWhatItReadAndSurvivesDamage) {
    // Version 12 is used because the writer produces that layout; an older file would not come
    // back byte for byte.
    const auto adapter = Read(AdapterFile(12));
    EXPECT_EQ(ABase::Utility::WriteToDataChunk(*adapter)->ToBytes(), AdapterFile(12)->ToBytes());
    test::ExpectSurvivesDamage(*adapter);
}

} // namespace
