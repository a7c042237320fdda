/*
 * Tests stored clothes suits: reading file versions 0 to 3, writing the latest, cloning, filling
 * in defaults, and each make-up slot's document. ReadSuit lays out one suit in the chosen version
 * and most tests start from it. Slot traits map a key such as 2100 to the item inside a suit, and
 * the suit owns its items, so an item is valid only while its suit lives.
 */
#include "document/entities/AvatarClothesSuitDataEntity.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "io/ASerialization.h"
#include "tests/support/EngineTest.h"
#include "tests/support/HandMadeFile.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/SlotDocData.h"

namespace {

namespace Traits = AvatarClothesSuitSlotTraits;
using Suit = ADE::AvatarClothesSuitInstanceDataEntity;
using test::Chunk, test::HandMadeFile, test::Text;
using StoredSuitTest = test::EngineTest;

/// Two cloth layers of which the second is worn, no ornaments, a sock, a shoe and a hat.
Ref<Suit> ReadSuit(std::uint32_t version) {
    HandMadeFile file("csti____", version);
    // A present item is a true flag, its id, a stamp from version 2 on, and three chunks; an empty
    // slot is a single false.
    const auto item = [&](const char* id, int stamp) {
        file(true).Obsolete(id);
        if (version >= 2)
            file(stamp);
        file(Chunk("doc"), Chunk("file"), Chunk("shop"));
    };
    // The commas keep the writes in file order: two layers with the first empty, no ornaments,
    // sock, shoe, then one decoration.
    file(2, false), item("brief", 3), file(0), item("sock", 7), item("shoe", -1), file(1), item("hat", 2);

    // The mask is raw pixels in version 0, an embedded object in versions 1 and 2, and a chunk
    // holding a serialized texture in version 3.
    const auto mask = MakeRef<ADE::TextureDataEntity>();
    mask->setTextureBuffer(Chunk("rgba"));
    mask->setFormat(4);
    if (version == 0)
        file(Chunk("rgba"));
    else if (version <= 2)
        file.writer.WriteNativeEmbededObject(mask);
    else
        file(AIO::ASerialization::SaveToDataChunk(mask));
    return file.ReadAs<Suit>();
}

TEST_F(StoredSuitTest, ReadsEveryVersionAndWritesTheLatest) {
    for (const std::uint32_t version : {0, 1, 2, 3}) {
        SCOPED_TRACE(version);
        // Writing and reading again sends the old layouts through the current writer, so the
        // checks below cover both directions.
        const auto suit = ABase::Utility::ReadFromFileBytes<Suit>(ABase::Utility::WriteToDataChunk(*ReadSuit(version)));
        EXPECT_FALSE(suit->clothLayers[0]);
        const ADE::ClothesItem& brief = *suit->clothLayers[1];
        EXPECT_EQ(brief.id, "brief");
        EXPECT_EQ(brief.trait().key(), 1010U);
        EXPECT_EQ(Text(brief.extraDocDataChunk()) + Text(brief.extraFileData()) + Text(brief.appClosetItemData()),
                  "docfileshop");
        EXPECT_EQ(suit->sockItem->trait().afMainId, AvatarServerFieldID::SockId);
        // A stamp of -1 marks the shoe as invalid. Versions 0 and 1 store no stamps, so there it
        // counts as valid.
        EXPECT_EQ(suit->shoeItem->isValid(), version < 2);
        EXPECT_EQ(suit->decorationItems[0]->id, "hat");
        // One above the highest stamp: the sock's 7 gives 8. Without stamps counting starts at 1.
        EXPECT_EQ(suit->getNextStamp(), version >= 2 ? 8 : 1);

        const auto mask =
            AIO::ASerialization::LoadFromDataChunk<ADE::TextureDataEntity>(suit->bodySkinMaskTextureBytes());
        // Version 0 stores pixels only, so the reader has to supply the format itself.
        EXPECT_EQ(mask->format(), 4U);
        EXPECT_EQ(Text(mask->textureBuffer()), "rgba");
    }
}

TEST_F(StoredSuitTest, DroppedMaskOfTheOldestVersionStaysDropped) {
    // Turning the raw pixels into a texture does not count as a change, but dropping the mask
    // does. The old pixels must not bring it back afterwards.
    const auto suit = ReadSuit(0);
    EXPECT_FALSE(suit->isDirty());
    suit->ResetBodySkinTexture();
    EXPECT_FALSE(suit->bodySkinMaskTextureBytes());
    EXPECT_TRUE(suit->isDirty());
}

TEST_F(StoredSuitTest, DamagedFilesAreRefused) {
    HandMadeFile file("csti____", 3);
    file(0, 0, false, false, 18);
    // A byte for each of the 18 decorations announced, and four for the mask's length, so the file
    // is not too short and the count itself is what gets refused.
    file.writer.WriteBytesWithoutLength(Bytes(18 + 4));
    EXPECT_THROW(file.ReadAs<Suit>(), engine::InvalidDataError);
    test::ExpectSurvivesDamage(*ReadSuit(3));
}

TEST_F(StoredSuitTest, LayersBeyondTheSlotsAreDroppedAndWhatFollowsIsReadInPlace) {
    HandMadeFile file("csti____", 3);
    // Seven layers for six slots. The last entry must be read in full before it is dropped, or the
    // sock after it would be read from the wrong place.
    file(7);
    for (const char* id : {"bra", "brief", "under", "pants", "dress", "coat", "eighth"})
        file(true).Obsolete(id)(1, 0, 0, 0);
    file(0, true).Obsolete("sock")(2, 0, 0, 0);
    file(false, 0, 0);
    const auto suit = file.ReadAs<Suit>();
    EXPECT_EQ(suit->clothLayers[5]->id, "coat");
    EXPECT_EQ(suit->sockItem->id, "sock");
    // The sock's stamp 2 is the highest, so the next is 3.
    EXPECT_EQ(suit->getNextStamp(), 3);
}

TEST_F(StoredSuitTest, CloneSharesTheBytesAndOutlivesItsSource) {
    auto suit = ReadSuit(3);
    suit->shoeHelperData = {.dirty = true, .ownerItemId = "shoe"};
    const Ref<Suit> clone = suit->Clone();
    EXPECT_EQ(clone->sockItem->extraFileData(), suit->sockItem->extraFileData());

    // This reference keeps the item object alive but not its suit, so the item turns invalid while
    // the clone's own sock stays readable.
    const auto sock = suit->sockItem;
    suit = nullptr;
    EXPECT_FALSE(sock->isValid());
    EXPECT_EQ(Text(clone->sockItem->extraFileData()), "file");
    EXPECT_TRUE(clone->isDirty());
    EXPECT_TRUE(clone->bodySkinMaskTextureBytes());
}

TEST_F(StoredSuitTest, DefaultsFillOnlySlotsInWhichNothingIsWorn) {
    const auto suit = MakeRef<Suit>();
    // Passing true creates the item if the slot is empty.
    Traits::GetTraitByConflictType(2100)->GetEntityItem(*suit, true)->id = "heels";
    const auto defaults = ReadSuit(3);
    Traits::CheckOrCopyClothesItemFrom(AvatarModelCategory::Shoe, 0, *suit, *defaults);
    Traits::CheckOrCopyClothesItemFrom(AvatarModelCategory::Decoration, 0, *suit, *defaults);

    const auto items = Traits::GetClothesItems(*suit);
    EXPECT_EQ(items[20]->id, "heels");
    // Both positions show the one shoe item of the suit, so the heels appear twice.
    EXPECT_EQ(items[20], items[22]);
    EXPECT_EQ(items[23]->id, "hat");
    // Filling in defaults is not a change that needs saving.
    EXPECT_FALSE(suit->isDirty());
}

TEST_F(StoredSuitTest, IdOnlySuitTakesItsLengthsFromTheFile) {
    // One layer, no ornaments, a sock, an empty shoe id and one decoration. The counts are kept as
    // read, not padded to the number of slots, so the bytes come back unchanged.
    const auto file =
        HandMadeFile("cst_____", 0)(1).Obsolete("bra")(0).Obsolete("sock").Obsolete("")(1).Obsolete("hat").Finish();
    const auto suit = ABase::Utility::ReadFromFileBytes<ADE::AvatarClothesSuitDataEntity>(file);
    EXPECT_EQ(suit->decorationItems.at(0).id, "hat");
    EXPECT_EQ(ABase::Utility::WriteToDataChunk(*suit)->ToBytes(), file->ToBytes());
    test::ExpectSurvivesDamage(*suit);
}

TEST_F(StoredSuitTest, EachMakeUpSlotReadsOnlyItsOwnDocument) {
    const std::pair<std::uint32_t, const char*> slots[] = {
        {3020, "cssdlip_"}, {3040, "cssdff__"}, {3050, "cssdes__"}, {3060, "cssdel__"}, {3070, "cssdels_"},
        {3080, "cssdck__"}, {3090, "cssdfb__"}, {3100, "cssdfd__"}, {3110, "cssdeb__"}, {3120, "cssdwf__"}};
    for (const auto& [key, tag] : slots) {
        SCOPED_TRACE(tag);
        ADE::ClothesItem item(*Traits::GetTraitByConflictType(key));
        // The document is parsed when asked for, so a foreign tag is accepted by the setter and
        // refused by docData(). Setting a matching chunk afterwards makes the same item readable.
        item.setExtraDocDataChunk(HandMadeFile("hairpm__", 0)(0, 0.25f, "shape").Finish());
        EXPECT_THROW(item.docData(), engine::FormatError);
        item.setExtraDocDataChunk(HandMadeFile(tag, 0)(7, 0.25f, "shape").Finish());
        EXPECT_EQ(item.faceDecalDocData()->decalOpaque(), 0.25f);
        EXPECT_EQ(item.faceDecalDocData()->shapeContentId(), "shape");
    }
    test::ExpectSurvivesDamage(AvatarClothesSuitSlot_LipDocData());
}

} // namespace
