/*
 * Drives the wardrobe editors over a shown avatar and compares three views of each edit: the ids
 * in the stored suit, the pieces in the scene and the answers to the callback. Products start as
 * .pb files in the test server's folder, are loaded from there into the role's closet, and are
 * then taken on or off, mostly by id; one that a test makes itself has to be published before it
 * is stocked. Requests answer over several frames, so helpers run frames until the callback has
 * come. The last tests also save the avatar and read back the upload, the cached suit file and the
 * state after a restart.
 */
#include "avatar/parts/AvatarDecorationPart.h"
#include "avatar/parts/AvatarHairPart.h"
#include "avatar/parts/MainTexture.h"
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
#include "states/HairState.h"
#include "tessil/api/texture.h"
#include "tessil/api/wardrobe.h"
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
#include <sstream>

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
        // A fatal assertion returns only from the function that it stands in, so a failure in the
        // base set-up has to be asked for here. The tests do the same after Stock.
        ASSERT_FALSE(HasFatalFailure());
        // As avatar creation would, which comes first in a real run.
        bool bornSuitLoaded = false;
        // The callback writes to a local by reference, so set-up must not go on to its end before
        // the flag is seen.
        ECHelper::AsyncLoadBornSuitData(NewBox(), [&bornSuitLoaded] { bornSuitLoaded = true; });
        ASSERT_TRUE(FramesUntil([&] { return bornSuitLoaded; }) && ECHelper::bornSuitInstanceDataEntity());
        // Jeans, a top and trainers as one product, which a top displaces whole but for its shoes.
        auto outfit = qn::SKU::CreateBuilder();
        // The conflicts name the three cloth keys and 2100 but not 2000, the key under which Worn
        // reports the shoe.
        outfit.SetSkuId("outfit").SetColorValue("1,1,1").AddRangeConflictTypes(
            std::vector<std::uint32_t>{1030, 1040, 1050, 2100});
        // The first component of each of the three products goes in, which makes one SKU id cover
        // trousers, top and shoes.
        for (const char* part : {"jeans", "tee-breton", "trainers"})
            outfit.AddComponents(ShopSku(part).GetComponents(0));
        Publish(outfit.Build());
    }

    qn::SKU ShopSku(const std::string& skuId) const {
        // Reads the server's file straight from disk, so a product's components are at hand
        // without stocking it.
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
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a later Stock asks for it. A file of the same SKU id is overwritten.
        std::ofstream(serverData() / "skus" / (sku.SkuId() + ".pb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    /// Loads the shop's SKU into the role's closet.
    void Stock(const std::string& skuId) {
        // The optional tells "no answer yet" from "answered with null": the wait below ends on any
        // answer, and the assertion after it turns a null product away.
        std::optional<AShop::SpuInfo::SkuPtr> loaded;
        AShop::SpuInfo::AsyncLoadSKU("spu-" + skuId, skuId, CommodityCategory::Unknown,
                                     [&loaded](const AShop::SpuInfo::SkuPtr& sku) { loaded = sku; });
        ASSERT_TRUE(FramesUntil([&] { return loaded.has_value(); }));
        ASSERT_TRUE(*loaded);
        // Appended without a look for duplicates, so stocking an id twice leaves two entries in
        // the first sub-closet.
        ECUser::instance().curRole().closet().subClosets[0].items.push_back(*loaded);
    }

    // Records each call of a take-on's callback. The two lists grow together, so the same index in
    // both belongs to one call, and a second answer shows as a second element.
    struct Answers {
        std::vector<bool> results;
        std::vector<std::shared_ptr<SkuAdapterContent>> contents;
        // The callback holds this object's address: it has to stay where it is for as long as an
        // answer may still come.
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
        // ASSERT needs a function that returns void, so a timeout is noted here and the caller
        // gets empty lists, which fail its own ElementsAre.
        EXPECT_TRUE(FramesUntil([&] { return !answers.results.empty(); }));
        Frames(2);
        return answers;
    }
    // Gives the number of times that the callback ran: 1 is right, 0 means that it never came in
    // time, and 2 or more that it was repeated within the further frames.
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
            // Reads the stored entity, not the runtime items. The trait is used without a check,
            // so a key must be one that has a trait. A missing or invalid item leaves its key out,
            // so an absent key means an empty slot.
            const auto item = Traits::GetTraitByConflictType(key)->GetEntityItem(*suit().dataEntity());
            if (item && item->isValid())
                worn[key] = item->id;
        }
        // The shoe is added whichever keys were asked for, so an expected outfit has to name 2000
        // whenever shoes are worn.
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
    // Set off the origin and turned, so that an edit which put the avatar back to a default place
    // would show in the checks after each step.
    avatar->node()->setLocalPosition(Vec3(0.25f, 0, -0.5f));
    avatar->node()->setLocalEulerAngles(Vec3(0, 30, 0));
    const Vec3 position = avatar->node()->localPosition();
    ECClothEdit edit(0);

    // Each step starts from what the one before left on, so their order counts. For the blouse:
    // 1050 takes it, 1040 is emptied, 1030 falls back to the born suit, and 2000 still says
    // "outfit", since shoes stay.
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
        // Both pointers are tested before the id is read through the first of them.
        ASSERT_TRUE(answers.contents[0] && answers.contents[0]->skuAdapter());
        EXPECT_EQ(answers.contents[0]->id(), step.takenOn);
        EXPECT_EQ(Worn({1030, 1040, 1050}), step.worn);
        EXPECT_EQ(avatar->node()->localPosition(), position);
        EXPECT_TRUE(test::Near(avatar->node()->localEulerAngles(), Vec3(0, 30, 0), 1e-3f));
        // Holds in both directions: a worn layer must have its piece and an empty one must not.
        // After the blouse, "Pants" and "Coat" stand and "Dress" is gone.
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

    // Another editor than the one that put the outfit on takes it off: the take-off goes by the id
    // that is worn, not by who dressed it.
    ECMeiJiaEdit edit(0);
    EXPECT_EQ(TakeOff(edit, "outfit"), 1);
    // Worn would add 2000 if a shoe were left, so this also says that the trainers went with the
    // outfit and that the born suit brought none.
    EXPECT_EQ(Worn({1030, 1040, 1050}), (Outfit{{1030, kBorn}, {1040, kBorn}}));
    EXPECT_TRUE(test::Near(avatar->node()->localEulerAngles(), Vec3(0, 315, 0), 1e-3f));
    // The slot has its runtime data as well, not just an id in the stored suit.
    EXPECT_TRUE(suit().clothLayerRuntimeItems[ClothesSuitClothLayerIndex::Pants]->data());
}

TEST_F(WearableEditTest, ATakeOffBakesOnTheWorkersAndAColdRoundKeepsWhatAWarmOneFindsAndShows) {
    Stock("outfit");
    ASSERT_FALSE(HasFatalFailure());
    ECClothEdit clothes(0);
    ECMeiJiaEdit edit(0);
    const fs::path folder = AssetManager::persistDir() + "roles/demo/avatar-1";
    // Maps file names to whole contents, so comparing two of these catches a file added, lost or
    // rewritten with other bytes.
    const auto keptFiles = [&] {
        std::map<std::string, std::string> kept;
        for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
            if (const fs::path extension = file.path().extension(); extension == ".visible" || extension == ".drawn")
                kept[file.path().filename().string()] = test::ReadFile(file.path());
        }
        return kept;
    };
    // What the born suit shows once the outfit is off: the jeans cut under the top, and the body under both.
    const auto masks = [&] {
        std::vector<std::vector<Color>> shown;
        for (const char* piece : {"Pants", "BodySkin"}) {
            // A missing piece gives an empty list in its place, so the result has two entries
            // either way; the check for empty lists below keeps two missing pieces from passing as
            // equal.
            const Handle<engine::SkinnedMeshRenderer> renderer = Piece(piece);
            shown.push_back(renderer ? test::ReadPixels(MainTexture(*renderer)).pixels : std::vector<Color>());
        }
        return shown;
    };
    // The maps that the take-off's build baked itself.
    const auto round = [&] {
        EXPECT_THAT(TakeOn(clothes, "outfit").results, ElementsAre(true));
        // The counter runs on across builds. Read after the take-on, it leaves that build's bakes
        // out of the difference.
        const std::uint64_t before = AModules_SkinMaskTexGenerator_GetMapsBakedInPlace();
        EXPECT_EQ(TakeOff(edit, "outfit"), 1);
        EXPECT_EQ(Worn({1030, 1040}), (Outfit{{1030, kBorn}, {1040, kBorn}}));
        return AModules_SkinMaskTexGenerator_GetMapsBakedInPlace() - before;
    };

    // Clears what earlier builds kept, so that the first round starts cold and the second finds
    // the files of the first.
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
        if (const fs::path extension = file.path().extension(); extension == ".visible" || extension == ".drawn")
            fs::remove(file.path());
    }
    // The born suit's jeans under its top, and the layer beneath them, which the build masks only under the garments
    // whose boxes meet it: the bakes begun ahead choose the same, so that the build bakes neither map itself.
    EXPECT_EQ(round(), 0u);
    const std::map<std::string, std::string> cold = keptFiles();
    const std::vector<std::vector<Color>> coldMasks = masks();
    // At least one file must have been kept, or the comparison after the warm round would hold two
    // empty maps against each other.
    EXPECT_TRUE(std::ranges::any_of(cold, [](const auto& file) { return file.first.ends_with(".visible"); }));
    ASSERT_EQ(coldMasks.size(), 2u);
    EXPECT_FALSE(coldMasks[0].empty() || coldMasks[1].empty());

    // The warm round must bake nothing in place either, leave the files byte for byte as they were
    // and show the same pixels.
    EXPECT_EQ(round(), 0u);
    EXPECT_EQ(keptFiles(), cold);
    // Compared inside EXPECT_TRUE, so that a failure does not print lists of pixels.
    EXPECT_TRUE(masks() == coldMasks);
}

TEST_F(WearableEditTest, ATakeOffDressesTheBornSuitAgainWithTheTexturesThatItsFirstDecoded) {
    Stock("outfit");
    ASSERT_FALSE(HasFatalFailure());
    ECClothEdit clothes(0);
    ECMeiJiaEdit edit(0);
    // The images that the take-off decodes, and what its jeans show.
    const auto round = [&] {
        EXPECT_THAT(TakeOn(clothes, "outfit").results, ElementsAre(true));
        // Taken after the take-on, so that the images decoded for the outfit are not counted.
        const std::uint64_t before = RenderSystem_GetImageFilesDecoded();
        EXPECT_EQ(TakeOff(edit, "outfit"), 1);
        EXPECT_EQ(Worn({1030, 1040}), (Outfit{{1030, kBorn}, {1040, kBorn}}));
        const Handle<engine::SkinnedMeshRenderer> jeans = Piece("Pants");
        return std::pair(RenderSystem_GetImageFilesDecoded() - before,
                         jeans ? test::ReadPixels(MainTexture(*jeans)).pixels : std::vector<Color>());
    };
    const auto [firstDecoded, firstShown] = round();
    // The first round has to decode something; otherwise the zeros of the later rounds would say
    // nothing about reuse.
    EXPECT_GT(firstDecoded, 0u);
    ASSERT_FALSE(firstShown.empty());
    // Two more rounds, since the textures must outlast not just the next take-off but the one
    // after it too.
    for (int again = 0; again < 2; ++again) {
        const auto [decoded, shown] = round();
        EXPECT_EQ(decoded, 0u) << again;
        EXPECT_TRUE(shown == firstShown) << again;
    }
}

TEST_F(WearableEditTest, EveryEditorTakesTheClosetsItemOnById) {
    ECHairEdit hair(90);
    ECMeiJiaEdit nails(0);
    ECMeiTongEdit eyes(0);
    ECPeiJianEdit decorations(0);
    // Pairs each editor with a product of its own kind and the wearable key under which that
    // product is then stored.
    const struct {
        ECWearableEdit* edit;
        const char* sku;
        std::uint32_t key;
    } cases[] = {{&hair, "hair-bob", 3000},
                 {&nails, "nails-wine", 3030},
                 {&eyes, "eyes-brown", 3010},
                 {&decorations, "fedora", 4000}};
    for (const auto& taken : cases) {
        SCOPED_TRACE(taken.sku);
        Stock(taken.sku);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_THAT(TakeOn(*taken.edit, taken.sku).results, ElementsAre(true));
        // Indexing the returned map gives an empty string when the slot is empty, so a failed
        // take-on shows as a plain mismatch.
        EXPECT_EQ(Worn({taken.key})[taken.key], taken.sku);
    }
    // The fedora comes last in the list, so its piece can be looked for here and seen to go when
    // it is taken off.
    EXPECT_TRUE(Piece("Hat"));
    EXPECT_EQ(TakeOff(decorations, "fedora"), 1);
    EXPECT_FALSE(Piece("Hat"));
}

TEST_F(WearableEditTest, ATakeOnByIdOfAnItemOutsideTheClosetAnswersFalseAtOnce) {
    Stock("blouse-ivory");
    ASSERT_FALSE(HasFatalFailure());
    // A product without components, which has nothing to put on.
    auto empty = std::make_shared<AShop::SkuAdapterInfo>("spu", qn::SKUInfo::CreateBuilder().SetSkuId("empty").Build());
    // This product is in the closet and can be found by its id; it is refused for having no
    // components, unlike "hat", which the closet does not hold.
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
        // No frame runs between the call and the checks: the callback has to be called before the
        // function returns false, with a null content.
        EXPECT_FALSE(edit->AsyncTakeOnClosetItem(NewBox(), id, answers.callback()));
        EXPECT_THAT(answers.results, ElementsAre(false));
        EXPECT_THAT(answers.contents, ElementsAre(nullptr));
    }
    EXPECT_TRUE(Logged("ECWearableEdit => AsyncLoad => closetItem == null."));
    // A refused take-on must leave the stored suit as it was before the first of the four.
    EXPECT_EQ(Worn({1030, 1040, 1050}), worn);
}

TEST_F(WearableEditTest, AGarmentWhoseBoxHaltsAsTheSuitIsBuiltStaysOnAndAnswersTrueWithoutARebuild) {
    Stock("blouse-ivory");
    ASSERT_FALSE(HasFatalFailure());
    // The coat piece has to be missing at the start, or its absence at the end would not show that
    // the rebuild was left out.
    ASSERT_FALSE(Piece("Coat"));
    ECClothEdit edit(0);
    // Kept in a variable, unlike the boxes of the other requests, because the test cancels it
    // halfway.
    const ResultBoxPtr box = NewBox();
    Answers answers;
    edit.AsyncTakeOnClosetItem(box, "blouse-ivory", answers.callback());
    // The blouse's textures are decoded away from the main thread, so the suit's build spans frames.
    ASSERT_TRUE(FramesUntil([&] { return suit().state() == AvatarAccessoryDataBase::State::BuildingRuntimeData; }));
    // Cancelled once the suit has reached its building state. By then the take-on is past the
    // point of being undone: the test expects the answer true and the blouse in the stored suit.
    box->Cancel();
    ASSERT_TRUE(FramesUntil([&] { return !answers.results.empty(); }));
    Frames(2);
    EXPECT_THAT(answers.results, ElementsAre(true));
    ASSERT_TRUE(answers.contents[0]);
    EXPECT_EQ(answers.contents[0]->id(), "blouse-ivory");
    EXPECT_EQ(Worn({1050})[1050], "blouse-ivory");
    // The stored suit and the scene differ here: the blouse is in its slot, but without a rebuild
    // no piece shows it.
    EXPECT_FALSE(Piece("Coat"));
}

TEST_F(WearableEditTest, EditsAnswerOnceWithoutAMainAvatarOrWhenItGoesOnTheWay) {
    Stock("blouse-ivory");
    ASSERT_FALSE(HasFatalFailure());
    ECClothEdit edit(0);
    Answers answers;
    int takenOff = 0;
    ECMeiJiaEdit nails(0);
    nails.AsyncTakeOffClosetItem(NewBox(), "tee-breton", [&takenOff] { ++takenOff; });
    edit.AsyncTakeOnClosetItem(NewBox(), "blouse-ivory", answers.callback());
    // The answer must still be open, or the removal below would not fall in the middle of the
    // take-on.
    ASSERT_TRUE(answers.results.empty());
    ECAvatarManager::RemoveAvatar("");
    // Both requests were begun before the avatar went, and both have to answer. The take-on can
    // say false; the take-off's callback carries no result, so its calls are counted.
    ASSERT_TRUE(FramesUntil([&] { return !answers.results.empty() && takenOff > 0; }));
    Frames(2);
    EXPECT_THAT(answers.results, ElementsAre(false));
    EXPECT_EQ(takenOff, 1);

    // The main avatar that is made on demand has no document.
    EXPECT_THAT(TakeOn(edit, "blouse-ivory").results, ElementsAre(false));
    // With no document there is nothing to take off, yet the callback must still come exactly
    // once, or a caller waiting for it would hang.
    ECPeiJianEdit decorations(0);
    EXPECT_EQ(TakeOff(decorations, "hat"), 1);
    EXPECT_EQ(TakeOff(nails, "tee-breton"), 1);
}

TEST_F(WearableEditTest, TakingOffAHatLeavesTheGlassesAndTakesBothEarringsOfAPair) {
    AvatarClothesSuitInstance& worn = suit();
    // Dresses a slot without shop or closet: it makes the stored item, then gives the slot's
    // runtime item a hand-made decoration with the given bones and starts its build.
    const auto wear = [&](Decoration::Value slot, const char* id, const std::vector<std::string>& bones) {
        const AvatarClothesSuitSlotTrait& trait =
            *Traits::GetTraitByCategoryAndSubCategorySlotIndex(AvatarModelCategory::Decoration, slot);
        worn.RecreateClothesItem(static_cast<std::uint32_t>(trait.category), trait.subCategory, id, 1, nullptr);
        // Cleared so that a dirty slot later on is the work of the take-off and not of this
        // dressing.
        trait.SetEntitySlotDirty(*worn.dataEntity(), false);
        const Ref<AvatarDecorationData> decoration = test::MakeDecoration(bones);
        trait.GetRuntimeItem(worn, true)->setData(decoration);
        decoration->AsyncBuildRuntimeData(NewBox());
    };
    wear(Decoration::Hat, "hat", {"Neck1", "brim"});
    wear(Decoration::Glasses, "glasses", {"Neck1", "bridge"});
    // Both ears carry the same id, so a single take-off of "pair" has to reach two slots.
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
    // The piece, the bone that the hat brought with it and the stored item must all be gone; one
    // left behind would be enough to fail.
    EXPECT_FALSE(Piece("Hat") || Bone("brim") || stored(Decoration::Hat));
    EXPECT_FALSE(worn.decorationRuntimeItems[Decoration::Hat]);
    // The emptied slot counts as changed, while the glasses' slot, checked below, must stay clean
    // although the avatar was built again.
    EXPECT_TRUE(slot(Decoration::Hat)->isEntitySlotDirty(*worn.dataEntity()));
    EXPECT_TRUE(Piece("Glasses") && Bone("bridge"));
    EXPECT_EQ(stored(Decoration::Glasses)->id, "glasses");
    EXPECT_FALSE(slot(Decoration::Glasses)->isEntitySlotDirty(*worn.dataEntity()));

    // An id that no slot holds is still answered once and takes nothing off.
    EXPECT_EQ(TakeOff(edit, "nothing worn"), 1);
    EXPECT_TRUE(Piece("Glasses") && stored(Decoration::LeftEarring));
    EXPECT_EQ(TakeOff(edit, "pair"), 1);
    EXPECT_FALSE(stored(Decoration::LeftEarring) || stored(Decoration::RightEarring));
    EXPECT_FALSE(Piece("LeftEarring") || Piece("RightEarring"));
    EXPECT_TRUE(Piece("Glasses"));
    Frames(3);
    // A further rebuild works from what is stored, so a hat that had been removed from the scene
    // alone would come back here.
    ASSERT_TRUE(Rebuild());
    EXPECT_TRUE(Piece("Glasses") && !Piece("Hat"));
}

} // namespace

// Saving what a take-on has changed

/// The counts of a stored suit's cloth layers, ornaments and decorations, read from its file by hand.
struct SuitFileCounts final : AIO::IVNSerialization {
    AIO::FileTag headerTag() const override { return AIO::FileInfo::MakeTag("csti____"); }
    std::uint32_t latestVersion() const override { return 3; }
    // Writes nothing: the type serves for reading a file that the module has written.
    void WriteTo(AIO::ABinaryWriter&) const override {}
    // Reads the body in the file's order. The reader moves only forward, so each item has to be
    // read through even though just the three counts are kept.
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override {
        version = header.ver;
        const auto item = [&](AvatarModelCategory category) {
            // A flag comes before each item, and an empty slot is the flag alone. The item is read
            // with the trait of its category's slot 0 and then dropped; it is there to move the
            // reader past its bytes.
            if (reader.ReadBoolean())
                ADE::ClothesItem(*Traits::GetTraitByCategoryAndSubCategorySlotIndex(category, 0))
                    .ReadFrom(reader, header);
        };
        const auto items = [&](AvatarModelCategory category) {
            // Counts the entries of the list, empty ones included, so it gives the number of slots
            // and not of things worn.
            const std::size_t count = reader.ReadCount();
            for (std::size_t i = 0; i < count; ++i)
                item(category);
            return count;
        };
        // The order must match the file: cloth layers, ornaments, two single items, then
        // decorations. Swapping two of these calls would misread everything after them.
        counts.push_back(items(AvatarModelCategory::SortedCloth));
        counts.push_back(items(AvatarModelCategory::Ornament));
        item(AvatarModelCategory::ACC_Unknown);
        item(AvatarModelCategory::Shoe);
        counts.push_back(items(AvatarModelCategory::Decoration));
    }

    std::uint32_t version = 0;
    std::vector<std::size_t> counts;
};

// Adds the saving to the fixture: one call takes an item on and uploads the avatar, and the
// readers below turn the pairs of that upload into maps by key.
class TakeOnSaveTest : public WearableEditTest {
protected:
    /// Takes the closet's item on with the hair panel's editor, and uploads the main avatar.
    void TakeOnAndSave(const std::string& skuId) {
        ECHairEdit edit(90);
        Answers answers;
        // Hands the closet's item over directly, where the tests above let the editor look it up
        // by id.
        edit.AsyncTakeOnClosetItem(ECUser::instance().curRole().closet().FindItem(skuId), NewBox(), answers.callback());
        ASSERT_TRUE(FramesUntil([&] { return !answers.results.empty(); }));
        ASSERT_THAT(answers.results, ElementsAre(true));
        // The panel state is entered before the save is asked of it; the upload that this makes is
        // the last in the list.
        EXPECT_EQ(Ask("MedicalBeautyState", "Enter"), Json::object());
        EXPECT_EQ(Ask("MedicalBeautyState", "SaveToServer")["errorCode"], 0);
        ASSERT_FALSE(Uploads().empty());
        sent = Uploads().back().AvatarData();
    }

    // A key sent twice would keep its last value here, and the same goes for the two readers
    // below.
    std::map<int, std::string> Texts() const {
        std::map<int, std::string> texts;
        for (int i = 0; i < sent.SPairCount(); ++i)
            texts[sent.GetSPair(i).Key()] = sent.GetSPair(i).Value();
        return texts;
    }
    std::map<int, std::int64_t> Numbers() const {
        std::map<int, std::int64_t> numbers;
        for (int i = 0; i < sent.IPairCount(); ++i)
            numbers[sent.GetIPair(i).Key()] = sent.GetIPair(i).Value();
        return numbers;
    }
    std::map<int, Bytes> Blobs() const {
        std::map<int, Bytes> blobs;
        for (int i = 0; i < sent.BPairCount(); ++i) {
            const auto value = sent.GetBPair(i).Value();
            blobs[sent.GetBPair(i).Key()] = Bytes(value.begin(), value.end());
        }
        return blobs;
    }

    // Empty until TakeOnAndSave has run; the three readers above look at nothing else.
    qn::AvatarData sent;
};

TEST_F(TakeOnSaveTest, AHairTakeOnSendsItsSlotUnderTheNextStampAndCachesTheWholeSuit) {
    PublishHair("h2", {3000});
    Stock("h2");
    ASSERT_FALSE(HasFatalFailure());
    for (const AvatarClothesSuitSlotTrait& trait : Traits::traits()) {
        // The hair gets 7 and whatever else is worn gets 3, so the stamp that follows is 8. A
        // stamp counted on from the other slots would be 4.
        if (const auto item = trait.GetEntityItem(*suit().dataEntity()); item && item->isValid())
            item->stamp = trait.Is(AvatarModelSubCategory_Ornament::Hair) ? 7 : 3;
    }
    TakeOnAndSave("h2");
    ASSERT_FALSE(HasFatalFailure());

    // The hair's slot fills three keys of different types: 13 has the id as text, 14 the stamp as
    // a number, and 15 the product as serialized bytes.
    EXPECT_EQ(Texts()[13], "h2");
    EXPECT_EQ(Numbers()[14], 8);
    const auto product = qn::SKUAdapter::ParseFrom(Blobs()[15]);
    EXPECT_EQ(product.ClosetItemOrSkuId(), "h2");
    EXPECT_EQ(product.Sku().SkuId(), "h2");
    // A zero can stand for a field that was not sent, so its presence is checked apart from its
    // value.
    EXPECT_TRUE(product.HasFromSystem());
    EXPECT_EQ(product.FromSystem(), 0);
    EXPECT_FALSE(Blobs().contains(159));

    const fs::path cached = AssetManager::persistDir() + "roles/demo/avatar-1/clothesSuit.obj";
    SuitFileCounts file;
    // The cached file may appear some frames after the upload has answered, so this polls and
    // reads it once it exists.
    ASSERT_TRUE(FramesUntil([&] {
        if (!fs::exists(cached))
            return false;
        const std::string bytes = test::ReadFile(cached);
        ABase::Utility::ReadFromFileBytes(file,
                                          ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        return true;
    }));
    EXPECT_EQ(file.version, 3);
    // The upload was about the hair, but the cache holds the full lists, with 6, 14 and 17 slots.
    EXPECT_THAT(file.counts, ElementsAre(6, 14, 17));
}

TEST_F(TakeOnSaveTest, AHairThatClaimsEverySlotSendsTheOthersEmptyUnderItsStamp) {
    PublishHair("h-all", {kAllClothesKey});
    Stock("h-all");
    ASSERT_FALSE(HasFatalFailure());
    // Asked for before the take-on, while it is still the next one; afterwards the suit would
    // count on from the new items.
    const std::int32_t stamp = suit().dataEntity()->getNextStamp();
    TakeOnAndSave("h-all");
    ASSERT_FALSE(HasFatalFailure());

    std::map<int, std::string> texts = Texts();
    EXPECT_EQ(texts[13], "h-all");
    // With the hair's own id out of the way, the 34 texts left must all be empty. The count is
    // checked too, because Each also passes on an empty map.
    texts.erase(13);
    EXPECT_EQ(texts.size(), 34);
    EXPECT_THAT(texts, testing::Each(testing::Pair(testing::_, "")));
    for (const int absent : {23, 28, 63})
        EXPECT_FALSE(texts.contains(absent)) << absent;
    const std::map<int, std::int64_t> numbers = Numbers();
    // One number for each slot sent: the 34 emptied ones and the hair make 35, all with the same
    // stamp.
    EXPECT_EQ(numbers.size(), 35);
    EXPECT_THAT(numbers, testing::Each(testing::Pair(testing::_, stamp)));
}

TEST_F(WearableEditTest, TheLastHairColourSavedIsTheOneShownAfterARestart) {
    // Looks the parameters up anew at each call, because after the restart the suit has to be
    // asked for again.
    const auto hairParam = [this] {
        return Traits::GetTraitByCategory(AvatarModelCategory::Ornament, AvatarModelSubCategory_Ornament::Hair)
            ->GetEntityItem(*suit().dataEntity())
            ->hairParam();
    };
    struct Colouring {
        Color color, tColor;
        Json extraParams, tExtraParams;
    };
    // As the hair panel colours the hair, with a preset's parameters, colours as text.
    const auto dye = [this, &hairParam](const char* key) {
        std::make_shared<SdkApp::HairState>()->SetHairColorByMat(key);
        EXPECT_EQ(Ask("MedicalBeautyState", "SaveToServer")["errorCode"], 0);
        const HairParam& param = *hairParam();
        // Copies the values out, so that they can still be compared once the restart has replaced
        // the objects that held them.
        return Colouring{param.GetHairColor(), param.matTRgbaColor, param.extraParams, param.matTExtraParams};
    };
    ASSERT_EQ(Ask("MedicalBeautyState", "Enter"), Json::object());
    const Colouring first = dye("blonde");
    const Colouring second = dye("auburn");
    // The two presets must differ, or the colour after the restart could not tell which of the two
    // saves had won.
    EXPECT_NE(second.color, first.color);
    ASSERT_EQ(second.extraParams.size(), 20);
    EXPECT_EQ(Uploads().size(), 2);

    RestartModuleAndServer();
    ASSERT_FALSE(HasFatalFailure());
    const Ref<HairParam> stored = hairParam();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetHairColor(), second.color);
    EXPECT_EQ(stored->matTRgbaColor, second.tColor);
    EXPECT_EQ(stored->extraParams, second.extraParams);
    EXPECT_EQ(stored->matTExtraParams, second.tExtraParams);
    const Handle<engine::SkinnedMeshRenderer> shown = Piece("__SpringHair_");
    ASSERT_TRUE(shown);
    // Compares red, green and blue; the conversion to Vec3 drops the alpha.
    EXPECT_EQ(Vec3(shown->sharedMaterial()->GetColor("_MainColor")), Vec3(second.color));
    // "1,0.5,0,1" and the like, read back into the material.
    const std::vector<float> shadow = [&] {
        std::vector<float> parts;
        std::stringstream text(second.extraParams.at("_ShadowColor").get<std::string>());
        // Splits at the commas: "1,0.5,0,1" gives the four floats 1, 0.5, 0 and 1, and the check
        // below makes sure of four before they are indexed.
        for (std::string part; std::getline(text, part, ',');)
            parts.push_back(std::stof(part));
        return parts;
    }();
    ASSERT_EQ(shadow.size(), 4u);
    EXPECT_EQ(shown->sharedMaterial()->GetColor("_ShadowColor"), Color(shadow[0], shadow[1], shadow[2], shadow[3]));
}
