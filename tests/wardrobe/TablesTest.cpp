/*
 * Checks three lookup tables against fixed answers and against each other: the server's fields,
 * the slots of a clothes suit and the local content. Each test looks entries up by id, index, key
 * or name and compares what comes back, often by address, so that a copy or a second matching row
 * would be noticed. Bad ids and unknown names are looked up on purpose, to fix what a failed
 * lookup gives: an empty string, zero, -1, null or a refused write.
 */
#include "content/LocalContentTable.h"
#include "document/AvatarServerFieldHelper.h"
#include "document/entities/AvatarDefHelper.h"
#include "tests/support/EngineTest.h"
#include "tests/support/HandMadeFile.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"

#include <set>

namespace {

namespace Fields = AvatarServerFieldHelper;
namespace Local = AContent::LocalContentTable;
namespace Traits = AvatarClothesSuitSlotTraits;
using Field = AvatarServerFieldID;
using TablesTest = test::EngineTest;

TEST_F(TablesTest, EveryFieldButTheObsoleteOneHasAKeyOfItsOwn) {
    std::set<std::string> keys;
    for (const auto& info : Fields::allFieldInfo())
        if (info)
            keys.insert(info->storeKeyName);
    // The set merges equal keys, so two fields that shared a key would bring the count below 206.
    EXPECT_EQ(keys.size(), 206U);

    const std::pair<int, const char*> cases[] = {{-1, ""},
                                                 {7, ""},
                                                 {14, "hairStamp"},
                                                 {147, "ring10ExtraFileData"},
                                                 {160, "foundationId"},
                                                 {202, "wholeFaceAppItemData"},
                                                 {207, ""}};
    for (const auto& [id, key] : cases)
        EXPECT_EQ(Fields::GetFieldKey(static_cast<Field>(id)), key);
    EXPECT_EQ(Fields::allFieldInfo()[10]->cacheFileName, "headNormalTex.png");
    EXPECT_EQ(Fields::allFieldInfo()[159]->cacheFileName, "");
}

TEST_F(TablesTest, LaterValueReplacesAnEarlierOneOfAnyTypeAndBadIdsAreDropped) {
    Fields::ValueTable values(Fields::kFieldCount);
    Fields::SetFieldValue(values, Field::HairId, "text");
    // A value is read only as the type it was stored with: text does not come back as bytes, nor
    // bytes as text further down.
    EXPECT_FALSE(Fields::GetFieldBytesValue(values, Field::HairId));
    Fields::SetFieldValue(values, Field::HairId, Bytes{'b'});
    EXPECT_EQ(test::Text(Fields::GetFieldBytesValue(values, Field::HairId)), "b");
    EXPECT_EQ(Fields::GetFieldStringValue(values, Field::HairId), "");

    // The bits are kept and only their reading changes, so the largest unsigned value comes back
    // as -1.
    Fields::SetFieldValue(values, Field::HairStamp, 0xFFFFFFFFU);
    EXPECT_EQ(Fields::GetFieldIntValue(values, Field::HairStamp), -1);

    // With ten entries left, id 10 is a real field but lies just past the end, so the limit must
    // come from the table passed in and not from the number of fields.
    values.resize(10);
    for (const int id : {-1, 10, 207}) {
        EXPECT_FALSE(Fields::SetFieldValue(values, static_cast<Field>(id), 1U));
        EXPECT_EQ(Fields::GetFieldIntValue(values, static_cast<Field>(id)), 0);
    }
}

TEST_F(TablesTest, SlotsAgreeWithTheConflictKeysAndTheServerFields) {
    std::set<std::uint32_t> keys;
    std::set<Field> firstFields;
    for (const AvatarClothesSuitSlotTrait& trait : Traits::traits()) {
        EXPECT_EQ(&Traits::traits()[trait.totalIndexInSuit], &trait);
        EXPECT_THAT(Fields::GetFieldKey(trait.afExtraFileId), testing::EndsWith("ExtraFileData"));
        EXPECT_EQ(
            Traits::GetTraitByCategoryAndSubCategorySlotIndex(trait.category, trait.clothesSuitSubIndex)->afMainId,
            trait.afMainId);
        keys.insert(trait.key());
        firstFields.insert(trait.afMainId);
    }
    EXPECT_EQ(firstFields.size(), 38U);
    EXPECT_EQ(keys.erase(0), 1U); // the sock
    // The comparison is in order, and a std::set runs upwards, so the list of conflicts has to be
    // ascending and free of duplicates.
    EXPECT_THAT(keys, testing::ElementsAreArray(AvatarHelper::GetAllClothesConflicts()));

    EXPECT_EQ(Traits::GetTraitByConflictType(4050), nullptr);
    EXPECT_EQ(Traits::GetSoltIndex(3, 10), 2);
    EXPECT_EQ(Traits::GetSoltIndex(2, 100), 0);
    EXPECT_EQ(Traits::GetSoltIndex(0, 0), -1);
    EXPECT_EQ(Traits::GetSoltIndex(4, 50), -1);
}

TEST_F(TablesTest, EveryShapedDecalHasADefaultInThePackage) {
    for (const AvatarDefHelper::FaceDecalTrait& trait : AvatarDefHelper::orderedFaceDecalWithShapeTraits()) {
        EXPECT_EQ(AvatarDefHelper::suitInstanceOrnamentFaceDecalTraits()[trait.ornamentIndex], &trait);
        // A negative index marks a decal without a shape, which has no default to look up.
        if (trait.shapeIndex < 0)
            continue;
        const Local::ContentInfo* row =
            Local::GetContentInfoByContentId(Local::GetDefaultContentId(trait.shapeContentDataType, trait.shapeIndex));
        // Fatal on purpose, because the checks below read through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_THAT(std::string(row->name), testing::EndsWith("_001"));
        EXPECT_EQ(Local::GetContentInfoByName(row->name), row);
        EXPECT_THAT(Local::shapeIndices(row->dataType), testing::Contains(row->dataIndex));
    }
    EXPECT_EQ(Local::GetDefaultContentId(Local::ContentDataType::ShapeTexture, 1), "");
    EXPECT_FALSE(Local::IsExist(""));
    EXPECT_EQ(Local::GetContentInfoByName("blank"), nullptr);
}

} // namespace
