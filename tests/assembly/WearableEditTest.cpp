#include "avatar/parts/AvatarDecorationPart.h"
#include "avatar/parts/AvatarHairPart.h"
#include "content/SkuAdapterContent.h"
#include "content/assets/AssetManager.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "hair/HairParam.h"
#include "io/ABinaryReader.h"
#include "io/DataChunk.h"
#include "io/Utility.h"
#include "net/schema/ECDef.h"
#include "tests/assembly/HandMadeDecoration.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "tests/support/Near.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECUser.h"
#include "wardrobe/ECWearableEdit.h"
#include "wardrobe/SpuManager.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace qn = com::corvantad::qn;
namespace Traits = AvatarClothesSuitSlotTraits;
using AAsyncRequest::AsyncResultBox;
using Decoration = ClothesSuitDecorationIndex;
using testing::ElementsAre;
/// Worn ids by wearable key; the shoe counts as 2000.
using Outfit = std::map<std::uint32_t, std::string>;

constexpr const char* kBorn = ECHelper::kBornSuitClosetItemId;
/// The cloth layers that the tests dress, and the avatar's pieces that show them.
constexpr std::pair<std::uint32_t, const char*> kLayerPieces[] = {{1030, "Pants"}, {1040, "Dress"}, {1050, "Coat"}};

/// The editors over the sample's avatar, with a closet that each test fills from the sample's shop.
class WearableEditTest : public ShownAvatarTest {
protected:
    WearableEditTest() : ShownAvatarTest(true) {}

    void SetUp() override {
        ShownAvatarTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // As avatar creation would, which comes first in a real run.
        bool bornSuitLoaded = false;
        ECHelper::AsyncLoadBornSuitData(NewBox(), [&bornSuitLoaded] { bornSuitLoaded = true; });
        ASSERT_TRUE(FramesUntil([&] { return bornSuitLoaded; }) && ECHelper::bornSuitInstanceDataEntity());
        // Jeans, a top and trainers as one product, which a top displaces whole but for its shoes.
        auto outfit = qn::SKU::CreateBuilder();
        outfit.SetSkuId("outfit").SetColorValue("1,1,1").AddRangeConflictTypes(
            std::vector<std::uint32_t>{1030, 1040, 1050, 2100});
        for (const char* part : {"jeans", "tee-breton", "trainers"})
            outfit.AddComponents(ShopSku(part).GetComponents(0));
        Publish(outfit.Build());
    }

    qn::SKU ShopSku(const std::string& skuId) const {
        const std::string file = test::ReadFile(serverData() / "skus" / (skuId + ".pb"));
        return qn::SKU::ParseFrom(Bytes(file.begin(), file.end()));
    }

    /// A product of the shop: the bob under another id, claiming the slots of `conflicts`.
    void PublishHair(const std::string& skuId, const std::vector<std::uint32_t>& conflicts) const {
        const qn::SKU bob = ShopSku("hair-bob");
        auto sku = qn::SKU::CreateBuilder();
        sku.SetSkuId(skuId).SetColorValue("1,1,1").AddRangeConflictTypes(conflicts).AddComponents(bob.GetComponents(0));
        Publish(sku.Build());
    }
    void Publish(const qn::SKU& sku) const {
        const Bytes bytes = sku.ToByteArray();
        std::ofstream(serverData() / "skus" / (sku.SkuId() + ".pb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    /// Loads the shop's SKU into the role's closet.
    void Stock(const std::string& skuId) {
        std::optional<AShop::SpuInfo::SkuPtr> loaded;
        AShop::SpuInfo::AsyncLoadSKU("spu-" + skuId, skuId, CommodityCategory::Unknown,
                                     [&loaded](const AShop::SpuInfo::SkuPtr& sku) { loaded = sku; });
        ASSERT_TRUE(FramesUntil([&] { return loaded.has_value(); }));
        ASSERT_TRUE(*loaded);
        ECUser::instance().curRole().closet().subClosets[0].items.push_back(*loaded);
    }

    struct Answers {
        std::vector<bool> results;
        std::vector<std::shared_ptr<SkuAdapterContent>> contents;
        ECWearableEdit::TakeOnCallback callback() {
            return [this](bool success, const std::shared_ptr<SkuAdapterContent>& content) {
                results.push_back(success);
                contents.push_back(content);
            };
        }
    };

    /// Runs frames until the take-on has answered, and a few more.
    Answers TakeOn(ECWearableEdit& edit, const std::string& closetItemId) {
        Answers answers;
        edit.AsyncTakeOnClosetItem(NewBox(), closetItemId, answers.callback());
        EXPECT_TRUE(FramesUntil([&] { return !answers.results.empty(); }));
        Frames(2);
        return answers;
    }
    int TakeOff(ECWearableEdit& edit, const std::string& closetItemId) {
        int calls = 0;
        edit.AsyncTakeOffClosetItem(NewBox(), closetItemId, [&calls] { ++calls; });
        EXPECT_TRUE(FramesUntil([&] { return calls > 0; }));
        Frames(2);
        return calls;
    }

    static ResultBoxPtr NewBox() {
        return std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback);
    }

    /// The stored suit's ids in the slots of `keys`, where something is worn.
    Outfit Worn(std::initializer_list<std::uint32_t> keys) const {
        Outfit worn;
        for (const std::uint32_t key : keys) {
            const auto item = Traits::GetTraitByConflictType(key)->GetEntityItem(*suit().dataEntity());
            if (item && item->isValid())
                worn[key] = item->id;
        }
        if (const auto shoe = suit().dataEntity()->shoeItem; shoe && shoe->isValid())
            worn[2000] = shoe->id;
        return worn;
    }

    AvatarClothesSuitInstance& suit() const { return *document().clothesSuitInstance(); }
};

TEST_F(WearableEditTest, AGarmentTakesOffWhatItDisplacesWholeButForShoesAndTheBornSuitFillsTheRest) {
    for (const char* sku : {"outfit", "blouse-ivory", "brogues"})
        Stock(sku);
    ASSERT_FALSE(HasFatalFailure());
    avatar->node()->setLocalPosition(Vec3(0.25f, 0, -0.5f));
    avatar->node()->setLocalEulerAngles(Vec3(0, 30, 0));
    const Vec3 position = avatar->node()->localPosition();
    ECClothEdit edit(0);

    const struct {
        const char* takenOn;
        Outfit worn;
    } steps[] = {
        {"outfit", {{1030, "outfit"}, {1040, "outfit"}, {2000, "outfit"}}},
        // The blouse's conflict takes the outfit off its trousers too; the born suit's jeans take their place.
        {"blouse-ivory", {{1030, kBorn}, {1050, "blouse-ivory"}, {2000, "outfit"}}},
        {"outfit", {{1030, "outfit"}, {1040, "outfit"}, {2000, "outfit"}}},
        // Shoes go on beside whatever shares a product with the shoes that they replace.
        {"brogues", {{1030, "outfit"}, {1040, "outfit"}, {2000, "brogues"}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.takenOn);
        const Answers answers = TakeOn(edit, step.takenOn);
        EXPECT_THAT(answers.results, ElementsAre(true));
        ASSERT_TRUE(answers.contents[0] && answers.contents[0]->skuAdapter());
        EXPECT_EQ(answers.contents[0]->id(), step.takenOn);
        EXPECT_EQ(Worn({1030, 1040, 1050}), step.worn);
        EXPECT_EQ(avatar->node()->localPosition(), position);
        EXPECT_TRUE(test::Near(avatar->node()->localEulerAngles(), Vec3(0, 30, 0), 1e-3f));
        for (const auto& [key, piece] : kLayerPieces)
            EXPECT_EQ(static_cast<bool>(Piece(piece)), step.worn.contains(key)) << piece;
    }
}

TEST_F(WearableEditTest, TakingOffDressesTheFreedSlotsFromTheBornSuitWhereTheAvatarStands) {
    Stock("outfit");
    ASSERT_FALSE(HasFatalFailure());
    ECClothEdit clothes(0);
    ASSERT_THAT(TakeOn(clothes, "outfit").results, ElementsAre(true));
    avatar->node()->setLocalEulerAngles(Vec3(0, 315, 0));

    ECMeiJiaEdit edit(0);
    EXPECT_EQ(TakeOff(edit, "outfit"), 1);
    EXPECT_EQ(Worn({1030, 1040, 1050}), (Outfit{{1030, kBorn}, {1040, kBorn}}));
    EXPECT_TRUE(test::Near(avatar->node()->localEulerAngles(), Vec3(0, 315, 0), 1e-3f));
    EXPECT_TRUE(suit().clothLayerRuntimeItems[ClothesSuitClothLayerIndex::Pants]->data());
}

TEST_F(WearableEditTest, ATakeOnByIdOfAnItemOutsideTheClosetAnswersFalseAtOnce) {
    Stock("blouse-ivory");
    ASSERT_FALSE(HasFatalFailure());
    // A product without components, which has nothing to put on.
    auto empty = std::make_shared<AShop::SkuAdapterInfo>("spu", qn::SKUInfo::CreateBuilder().SetSkuId("empty").Build());
    empty->SetSKU(qn::SKU::CreateBuilder().SetSkuId("empty").Build(), nullptr);
    ECUser::instance().curRole().closet().subClosets[0].items.push_back(empty);
    const Outfit worn = Worn({1030, 1040, 1050});

    ECHairEdit hair(90);
    ECClothEdit clothes(0);
    ECPeiJianEdit decorations(0);
    const std::pair<ECWearableEdit*, const char*> cases[] = {
        {&hair, "hat"}, {&decorations, "hat"}, {&clothes, "hat"}, {&clothes, "empty"}};
    for (const auto& [edit, id] : cases) {
        Answers answers;
        EXPECT_FALSE(edit->AsyncTakeOnClosetItem(NewBox(), id, answers.callback()));
        EXPECT_THAT(answers.results, ElementsAre(false));
        EXPECT_THAT(answers.contents, ElementsAre(nullptr));
    }
    EXPECT_TRUE(Logged("ECWearableEdit => AsyncLoad => closetItem == null."));
    EXPECT_EQ(Worn({1030, 1040, 1050}), worn);
}

TEST_F(WearableEditTest, AGarmentTakeOnAnswersFalseWithoutAMainAvatarOrWhenItGoesOnTheWay) {
    Stock("blouse-ivory");
    ASSERT_FALSE(HasFatalFailure());
    ECClothEdit edit(0);
    Answers answers;
    edit.AsyncTakeOnClosetItem(NewBox(), "blouse-ivory", answers.callback());
    ASSERT_TRUE(answers.results.empty());
    ECAvatarManager::RemoveAvatar("");
    ASSERT_TRUE(FramesUntil([&] { return !answers.results.empty(); }));
    Frames(2);
    EXPECT_THAT(answers.results, ElementsAre(false));

    // The main avatar that is made on demand has no document.
    EXPECT_THAT(TakeOn(edit, "blouse-ivory").results, ElementsAre(false));
    ECPeiJianEdit decorations(0);
    EXPECT_EQ(TakeOff(decorations, "hat"), 1);
}

TEST_F(WearableEditTest, TakingOffAHatLeavesTheGlassesAndTakesBothEarringsOfAPair) {
    AvatarClothesSuitInstance& worn = suit();
    const auto wear = [&](Decoration::Value slot, const char* id, const std::vector<std::string>& bones) {
        const AvatarClothesSuitSlotTrait& trait =
            *Traits::GetTraitByCategoryAndSubCategorySlotIndex(AvatarModelCategory::Decoration, slot);
        worn.RecreateClothesItem(static_cast<std::uint32_t>(trait.category), trait.subCategory, id, 1, nullptr);
        trait.SetEntitySlotDirty(*worn.dataEntity(), false);
        const Ref<AvatarDecorationData> decoration = test::MakeDecoration(bones);
        trait.GetRuntimeItem(worn, true)->setData(decoration);
        decoration->AsyncBuildRuntimeData(NewBox());
    };
    wear(Decoration::Hat, "hat", {"Neck1", "brim"});
    wear(Decoration::Glasses, "glasses", {"Neck1", "bridge"});
    wear(Decoration::LeftEarring, "pair", {"Neck1"});
    wear(Decoration::RightEarring, "pair", {"Neck1"});
    ASSERT_TRUE(Rebuild());
    ASSERT_TRUE(Piece("Hat") && Piece("Glasses"));
    const auto slot = [&](Decoration::Value index) {
        return Traits::GetTraitByCategoryAndSubCategorySlotIndex(AvatarModelCategory::Decoration, index);
    };
    const auto stored = [&](Decoration::Value index) { return slot(index)->GetEntityItem(*worn.dataEntity()); };

    ECPeiJianEdit edit(0);
    EXPECT_EQ(TakeOff(edit, "hat"), 1);
    EXPECT_FALSE(Piece("Hat") || Bone("brim") || stored(Decoration::Hat));
    EXPECT_FALSE(worn.decorationRuntimeItems[Decoration::Hat]);
    EXPECT_TRUE(slot(Decoration::Hat)->isEntitySlotDirty(*worn.dataEntity()));
    EXPECT_TRUE(Piece("Glasses") && Bone("bridge"));
    EXPECT_EQ(stored(Decoration::Glasses)->id, "glasses");
    EXPECT_FALSE(slot(Decoration::Glasses)->isEntitySlotDirty(*worn.dataEntity()));

    EXPECT_EQ(TakeOff(edit, "nothing worn"), 1);
    EXPECT_TRUE(Piece("Glasses") && stored(Decoration::LeftEarring));
    EXPECT_EQ(TakeOff(edit, "pair"), 1);
    EXPECT_FALSE(stored(Decoration::LeftEarring) || stored(Decoration::RightEarring));
    EXPECT_FALSE(Piece("LeftEarring") || Piece("RightEarring"));
    EXPECT_TRUE(Piece("Glasses"));
    Frames(3);
    ASSERT_TRUE(Rebuild());
    EXPECT_TRUE(Piece("Glasses") && !Piece("Hat"));
}

} // namespace

TEST_F(WearableEditTest, TheLastHairColourSavedIsTheOneShownAfterARestart) {
    const auto dye = [this](const Color& color) {
        const Ref<HairParam> param = suit().dataEntity()->EditHairParam();
        param->SetRGBAColor(color, param->extraParams, color, param->matTExtraParams);
        avatar->GetAvatarPart<AvatarHairPart>(AvatarPartType::Hair)->SetHairColor(param);
        EXPECT_EQ(Ask("MedicalBeautyState", "SaveToServer")["errorCode"], 0);
    };
    ASSERT_EQ(Ask("MedicalBeautyState", "Enter"), Json::object());
    dye(Color(0.5f, 0.1f, 0.1f, 1));
    const Color second(0.1f, 0.2f, 0.75f, 1);
    dye(second);
    EXPECT_EQ(Uploads().size(), 2);

    RestartModuleAndServer();
    ASSERT_FALSE(HasFatalFailure());
    const auto hair = Traits::GetTraitByCategory(AvatarModelCategory::Ornament, AvatarModelSubCategory_Ornament::Hair)
                          ->GetEntityItem(*suit().dataEntity());
    EXPECT_EQ(hair->hairParam()->GetHairColor(), second);
    const Handle<engine::SkinnedMeshRenderer> shown = Piece("__StaticMeshHair");
    ASSERT_TRUE(shown);
    EXPECT_EQ(Vec3(shown->sharedMaterial()->GetColor("_MainColor")), Vec3(second));
}
