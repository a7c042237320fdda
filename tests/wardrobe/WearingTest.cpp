/*
 * Dresses a clothes suit in hand-made products and checks both halves of it: the stored entity,
 * and the runtime data built from it. PutOn writes a product into the stored half and then builds
 * its runtime half, while Build does only the second step, as is needed after SaveAndReload has
 * left nothing but stored bytes. A product keeps the stamp it was put on with, so building it
 * again later does not make it newer. Most checks compare Shown, a map from slot key to the id of
 * the product seen there.
 */
#include "core/AsyncResultBox.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "document/entities/AvatarFaceDecalContainerDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "document/entities/TextureDataEntity.h"
#include "hair/HairParam.h"
#include "io/ASerialization.h"
#include "tests/support/GraphicsTest.h"
#include "tests/support/HandMadeFile.h"
#include "tests/wardrobe/Products.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/SlotDocData.h"

#include <map>

namespace {

namespace qn = com::corvantad::qn;
namespace Traits = AvatarClothesSuitSlotTraits;
using AAsyncRequest::AsyncResultBox;
using ABase::Utility::WriteToDataChunk;
using StoredSuit = ADE::AvatarClothesSuitInstanceDataEntity;
using test::Keys;
using testing::ElementsAre;
using Outfit = std::map<std::uint32_t, std::string>;

// A product in the two forms that the suit is given: the message, which is also stored, and the
// adapter, which does the dressing. The tests change the adapter's components after construction;
// the message stays as it was built.
struct Product {
    Product(const std::string& id, const Keys& slots, const Keys& conflicts = {})
        : message(qn::SKUAdapter::CreateBuilder()
                      .SetClosetItemOrSkuId(id)
                      .SetSku(test::SkuMessage(id, slots, conflicts))
                      .Build()),
          adapter(MakeRef<AShop::SkuAdapter>(message.Sku())) {}

    template <class Entity>
    Product& WithBase(std::size_t component) {
        // Gives the component a default entity of the chosen type as its base resource.
        // EachKindOfComponentGetsItsKindOfData relies on this, since the type of that entity, and
        // not the slot key alone, decides which runtime data is built.
        adapter->sku->components.at(component).baseResourceData = WriteToDataChunk(*MakeRef<Entity>());
        // Read again because the bytes that the component reads from have just been replaced.
        adapter->sku->components.at(component).ReadDecalContainer();
        return *this;
    }

    // Must stay declared before the adapter: members are initialised in the order of declaration,
    // and the adapter is made from this message.
    qn::SKUAdapter message;
    Ref<AShop::SkuAdapter> adapter;
    // Set by PutOn and handed over by each Build. It remains 0 for a product that was never put
    // on.
    std::int32_t stamp = 0;
};

class WearingTest : public test::GraphicsTest {
protected:
    // Follows whatever suit is current, so a reference kept across SaveAndReload would belong to
    // the old suit.
    StoredSuit& stored() const { return *suit->dataEntity(); }
    // The key must belong to a slot, because the trait found for it is dereferenced unchecked. The
    // pair that comes back holds the runtime item and the stored item.
    AvatarClothesSuitInstance::SlotItems Slot(std::uint32_t key) const {
        return suit->GetClosetSuitItem(*Traits::GetTraitByConflictType(key));
    }

    void Build(const Product& product) {
        product.adapter->AsyncSetToClothesSuitInstanceRuntimeData(box, *suit, product.message, product.stamp, false,
                                                                  [this] { ++callbacks; });
    }
    void PutOn(Product& product) {
        // The stamp is taken before the stored data is replaced, and the replacement comes before
        // the build, which works on the stored items.
        product.stamp = stored().getNextStamp();
        product.adapter->ReplaceClothesSuitInstanceEntityData(product.message.ClosetItemOrSkuId(),
                                                              MakeRef<AIO::DataChunk>(product.message), *suit);
        Build(product);
    }
    void PutOn(Product&& product) { PutOn(product); }

    /// As an upload and a later start would: all that is left is the stored bytes.
    void SaveAndReload() {
        suit->AsyncSyncRuntimeDataToDataEntity(box, {});
        // The argument is evaluated before the assignment, so the old suit is still there while
        // its entity is written out. Runtime items fetched earlier belong to that old suit and
        // have to be fetched again through Slot.
        suit = MakeRef<AvatarClothesSuitInstance>(
            ABase::Utility::ReadFromFileBytes<StoredSuit>(WriteToDataChunk(stored())));
    }

    /// The slots that have runtime data. The shoe counts as 2000.
    Outfit Shown() const {
        Outfit outfit;
        for (const AvatarClothesSuitSlotTrait& trait : Traits::traits()) {
            const auto [runtimeItem, item] = suit->GetClosetSuitItem(trait);
            // An item can exist without data, for example one that has been reloaded but not built
            // yet, and such a slot counts as not shown.
            if (runtimeItem && runtimeItem->data())
                outfit[trait.category == AvatarModelCategory::Shoe ? 2000 : trait.key()] = item->id;
        }
        return outfit;
    }

    Ref<AvatarClothesSuitInstance> suit = MakeRef<AvatarClothesSuitInstance>(MakeRef<StoredSuit>());
    ResultBoxPtr box = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::QuitApp);
    int callbacks = 0;
};

TEST_F(WearingTest, NewestProductOwnsAContestedSlotAlsoAfterAReload) {
    // The dress fills 1040 and displaces 1030, which the outfit holds. Its other conflict, 4050,
    // belongs to no slot and must only be logged.
    Product outfit("outfit", {1020, 1030, 2100}), dress("dress", {1040}, {1030, 4050});
    PutOn(outfit);
    PutOn(dress);
    const Outfit expected{{1020, "outfit"}, {1040, "dress"}, {2000, "outfit"}};
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(suit->heelHeightGrade(), AvatarModelSubCategory_Shoe::H100);
    EXPECT_TRUE(Logged("SuitSlotTrait not found! category:4, subCategory:50"));

    SaveAndReload();
    // Built in the opposite order to the wearing, so the dress can keep the contested slot only
    // through its newer stamp.
    Build(dress);
    Build(outfit);
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(stored().clothLayerHelperData[ClothesSuitClothLayerIndex::Pants].ownerItemId, "dress");
    EXPECT_EQ(Slot(1040).clothesItem->pbAppClosetItemData()->Sku().SkuId(), "dress");
    // Building after a reload fills the runtime half alone and must leave the stored half with
    // nothing to save.
    EXPECT_FALSE(stored().isDirty());
    // Two from PutOn and two from Build.
    EXPECT_EQ(callbacks, 4);
}

TEST_F(WearingTest, AllClothesKeyDisplacesEverythingButHairEyesAndNails) {
    // The index 3 is the position in the list of slots, so the lip entity goes to the component
    // for 3020.
    PutOn(Product("old", {1000, 2010, 3000, 3020, 4170}).WithBase<ADE::AvatarLipDataEntity>(3));
    ASSERT_EQ(Shown().size(), 5U);
    PutOn(Product("costume", {1050}, {kAllClothesKey, 0}));
    // Of the five old slots only 3000 is left, beside the costume's own.
    EXPECT_EQ(Shown(), (Outfit{{1050, "costume"}, {3000, "old"}}));
    EXPECT_EQ(suit->heelHeightGrade(), AvatarModelSubCategory_Shoe::H0);
    EXPECT_FALSE(stored().sockItem);
}

TEST_F(WearingTest, ProductFromAFileWithoutConflictsIsWorn) {
    Product coat("coat", {1050});
    coat.adapter->sku->conflictTypes.clear();
    PutOn(coat);
    SaveAndReload();
    Build(coat);
    EXPECT_EQ(Shown(), (Outfit{{1050, "coat"}}));
}

TEST_F(WearingTest, EachKindOfComponentGetsItsKindOfData) {
    // Components follow the order of these keys, so index 1 is 3000 and index 5 is 3120. Indices 0
    // and 6 keep the base resource they were made with.
    Product all("all", {1000, 3000, 3010, 3030, 3070, 3120, 4010});
    all.WithBase<ADE::AvatarHairDataEntity>(1).WithBase<ADE::AvatarEyeballDataEntity>(2);
    all.WithBase<ADE::AvatarNailDataEntity>(3).WithBase<ADE::AvatarEyelashDataEntity>(4);
    all.WithBase<ADE::AvatarWholeFaceDataEntity>(5);
    const auto materials = all.adapter->sku->components[1].materialDatas = MakeRef<ADE::MaterialArrayDataEntity>();
    PutOn(all);

    EXPECT_TRUE(Slot(1000).runtimeItem->clothesData());
    // Compares references: the runtime hair must hold the very array that was put on the
    // component, not an equal one.
    EXPECT_EQ(Slot(3000).runtimeItem->hairData()->dataEntity()->materialDatas(), materials);
    EXPECT_TRUE(Slot(3010).runtimeItem->eyeballData());
    EXPECT_TRUE(Slot(3030).runtimeItem->nailData());
    EXPECT_TRUE(Slot(4010).runtimeItem->decorationData());
    const Color32 color(9, 8, 7, 255);
    EXPECT_THAT(Slot(3070).runtimeItem->data().As<AvatarEyelashData>()->skuColorValue(), ElementsAre(color));
    EXPECT_THAT(Slot(3120).runtimeItem->data().As<AvatarWholeFaceData>()->skuColorValue(), ElementsAre(color));

    PutOn(Product("wig", {3000}));
    // The same slot as before, but without a hair entity behind it, so it gets decoration data.
    EXPECT_TRUE(Slot(3000).runtimeItem->decorationData());
}

TEST_F(WearingTest, FailedSlotStopsTheProductButStillCallsBack) {
    // Slots are built in order and 3030 has no nail entity. So 1000 is already done and stays,
    // 3030 fails, and 4000 is never reached.
    PutOn(Product("set", {1000, 3030, 4000}));
    EXPECT_EQ(Shown(), (Outfit{{1000, "set"}}));
    EXPECT_EQ(callbacks, 1);
    box->CheckAndProcessError();

    const Product empty("empty", {});
    // The callback's exception must not leave this call, or the test would end before its last
    // check.
    empty.adapter->AsyncSetToClothesSuitInstanceRuntimeData(box, *suit, empty.message, 1, false,
                                                            [] { throw std::runtime_error("callback"); });
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError", "MemoryError"));
}

TEST_F(WearingTest, ItemsAreBuiltWithTheSuitAndReadAsEmptyOnceGone) {
    using State = AvatarAccessoryDataBase::State;
    // A runtime reference to the whole suit, dropped again further down. The items are expected to
    // be ready while it is held.
    RuntimeRef<AvatarClothesSuitInstance> shown(suit);
    PutOn(Product("coat", {1050}));
    PutOn(Product("hat", {4000}));
    suit->AsyncBuildRuntimeData(box);
    const auto coat = Slot(1050).runtimeItem, hat = Slot(4000).runtimeItem;
    // Held as a strong reference, so that the data can still be asked about after the slot has let
    // go of it.
    const Ref<AvatarAccessoryDataBase> coatData = coat->data();
    EXPECT_EQ(coatData->state(), State::FullyReady);

    PutOn(Product("jacket", {1050}));
    EXPECT_FALSE(coat->data());
    EXPECT_FALSE(coatData->isRuntimeReferenced());
    // The jacket has stored data but has not been built, which takes the suit as a whole back from
    // ready.
    EXPECT_EQ(suit->state(), State::Deserialized);

    // Both references have to go before the suit does. The hat's item is still held here and must
    // then read as empty instead of reaching into the suit.
    shown = nullptr;
    suit = nullptr;
    EXPECT_FALSE(hat->data());
    EXPECT_FALSE(hat->skinMaskTexture());
}

TEST_F(WearingTest, StoredMaskIsLoadedBeforeTheCallbackAndGoesWhenALayerComesOff) {
    const auto mask = MakeRef<ADE::TextureDataEntity>();
    mask->setWidth(1);
    mask->setHeight(1);
    mask->setMipCount(1);
    mask->setFormat(4);
    mask->setTextureBuffer(test::Chunk("rgba"));
    const auto maskFile = AIO::ASerialization::SaveToDataChunk(mask);

    Product shirt("shirt", {1020});
    PutOn(shirt);
    PutOn(Product("coat", {1050}));
    PutOn(Product("shoes", {2000}));
    PutOn(Product("hat", {4000}));
    Slot(1020).clothesItem->setExtraFileData(maskFile);
    stored().setBodySkinMaskTextureBytes(maskFile);
    SaveAndReload();
    // The body mask does not come through the save, unlike the shirt's own, so it is set again for
    // the steps below.
    EXPECT_FALSE(stored().bodySkinMaskTextureBytes());
    stored().setBodySkinMaskTextureBytes(maskFile);

    // Loading the stored mask takes frames: the count must still be 0 straight after Build and
    // reach 1 only later.
    callbacks = 0;
    Build(shirt);
    EXPECT_EQ(callbacks, 0);
    ASSERT_TRUE(FramesUntil([&] { return callbacks == 1; }));

    // The items come off one by one. The hat touches no mask, the shoes clear the body mask but
    // not the shirt's, and the coat, worn over the shirt, clears the shirt's in both halves.
    suit->SetClosetItemInvalid("hat");
    EXPECT_TRUE(stored().bodySkinMaskTextureBytes());
    suit->SetClosetItemInvalid("shoes");
    EXPECT_FALSE(stored().bodySkinMaskTextureBytes());
    EXPECT_TRUE(Slot(1020).runtimeItem->skinMaskTexture());
    suit->SetClosetItemInvalid(Slot(1050).clothesItem->id);
    EXPECT_FALSE(Slot(1020).runtimeItem->skinMaskTexture());
    EXPECT_FALSE(Slot(1020).clothesItem->extraFileData());
    // The slot must be marked as changed, or the removed mask would still be in the next save.
    EXPECT_TRUE(Slot(1020).clothesItem->trait().isEntitySlotDirty(stored()));
}

TEST_F(WearingTest, BackupRestoresOnlyTheSlotsThatChanged) {
    Product coat("coat", {1050});
    PutOn(Product("hat", {4000}));
    PutOn(coat);
    const Ref<StoredSuit> backup = stored().Clone();
    const auto hat = Slot(4000).runtimeItem;
    PutOn(Product("jacket", {1050, 1030}));

    suit->CopyFromDataEntity(*backup);
    // The coat's stored data is back but has no runtime data until it is built, so only the hat
    // shows.
    EXPECT_EQ(Shown(), (Outfit{{4000, "hat"}}));
    Build(coat);
    EXPECT_EQ(Shown(), (Outfit{{1050, "coat"}, {4000, "hat"}}));
    // The same runtime item as before the backup, which proves that the unchanged slot was not
    // rebuilt.
    EXPECT_EQ(Slot(4000).runtimeItem, hat);
}

TEST_F(WearingTest, EveryChangeOfTheHairColourSurvivesASave) {
    Product hair("hair", {3000});
    PutOn(hair);
    Slot(3000).runtimeItem->setHairDiffData(MakeRef<ADE::MeshDiffDataEntity>());
    // Both values are exact in binary, so they can be compared for equality after the save. The
    // second round edits a parameter that has itself come back from storage.
    for (const float brightness : {0.25f, 0.75f}) {
        stored().EditHairParam()->brightness = brightness;
        EXPECT_TRUE(stored().isDirty());
        SaveAndReload();
        Build(hair);
        EXPECT_EQ(Slot(3000).clothesItem->hairParam()->brightness, brightness);
        EXPECT_TRUE(Slot(3000).runtimeItem->hairDiffData());
    }
}

TEST_F(WearingTest, MakeUpDocumentsAreWrittenOnlyWhenDirtyOrMissing) {
    PutOn(Product("face", {3020, 3070, 3120}));
    Slot(3020).clothesItem->faceDecalDocData()->setShapeContentId("shape");
    SaveAndReload();
    // The expected bytes are put together by hand, so a change of the file format shows up even if
    // reading and writing still agree with each other.
    EXPECT_EQ(Slot(3020).clothesItem->extraDocDataChunk()->ToBytes(),
              test::HandMadeFile("cssdlip_", 0)(0, 0.5f, "shape").Finish()->ToBytes());
    EXPECT_EQ(Slot(3120).clothesItem->faceDecalDocData()->decalOpaque(), 1);
    EXPECT_FALSE(Slot(3070).clothesItem->extraDocDataChunk());

    // A change of the opacity alone is not written: after the reload the earlier 0.5 is back
    // instead of 0.1.
    Slot(3020).clothesItem->faceDecalDocData()->setDecalOpaque(0.1f);
    SaveAndReload();
    EXPECT_EQ(Slot(3020).clothesItem->faceDecalDocData()->decalOpaque(), 0.5f);
}

} // namespace
