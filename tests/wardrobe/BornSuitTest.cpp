/*
 * Exercises ECHelper's born suit: how it loads from packaged content, how the default dress puts
 * it on a stored suit, and how a local file is checked against its side file. The fixture packages
 * the content, Wear puts items straight into stored slots, and Succeeds drives an asynchronous
 * call to its answer. ECHelper keeps the loaded suit and product in shared state, so each test
 * ends with Shutdown, and the dress shows nothing of the born suit until a load has succeeded.
 */
#include "io/AResourceManager.h"
#include "io/Crc32.h"
#include "io/ResourceArchiveWriter.h"
#include "render/ARenderSystem.h"
#include "tests/content/ContentTest.h"
#include "tests/wardrobe/Products.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECHelperReads.h"

namespace {

namespace qn = com::corvantad::qn;
using AAsyncRequest::AsyncResultBox;
using ECHelper::kBornSuitClosetItemId, ECHelper::StoredSuit;
using test::Keys;

// Slot keys are category times 1000 plus sub-category, as test::SkuMessage splits them: 1030 is
// category 1, sub-category 30.
constexpr std::uint32_t kBra = 1000, kBrief = 1010, kPants = 1030, kDress = 1040, kShoe = 2100;

class BornSuit : public test::ContentTest {
protected:
    // One archive without entries serves twice: it is registered directly as "be", and packaged as
    // the file from which loading the born suit adds "sa".
    BornSuit() {
        const auto archive = MakeRef<AIO::DataChunk>(AModules::ResourceArchiveWriter().ToBytes());
        AModules::AResourceManager::AddResourceArchive("be", *archive->OpenReadStream(), false);
        PackageAsset(ARenderSystem::GetResourceNameByPlatform("ad/sa"), test::TextOf(archive));
    }
    ~BornSuit() override { ECHelper::Shutdown(); }

    void PackageAsset(const std::string& name, const std::string& bytes) const {
        package.Write("streaming/corvanta/kolmar/" + name + ".bytes", bytes);
    }
    void PackageSuit(const std::string& bytes) const {
        PackageAsset("content/default_suit_instance_data_entity_t0_agl3", bytes);
    }
    // Every slot gets a chunk of its own, built from a clone of one builder, but all carry the
    // same id. `conflicts` names slots that the product claims without filling them.
    static void Wear(StoredSuit& suit, const std::string& id, const Keys& slots, const Keys& conflicts = {}) {
        auto item = qn::SKUAdapter::CreateBuilder();
        item.SetClosetItemOrSkuId(id).SetSku(test::SkuMessage(id, slots, conflicts));
        for (const std::uint32_t key : slots)
            Slot(key).GetEntityItem(suit, true)->Reset(id, 1, MakeRef<AIO::DataChunk>(item.Clone().Build()));
    }
    static std::string SuitFile(const std::string& id) {
        const auto suit = MakeRef<StoredSuit>();
        Wear(*suit, id, {kBra, kBrief, kShoe});
        return test::TextOf(ABase::Utility::WriteToDataChunk(*suit));
    }
    static const AvatarClothesSuitSlotTrait& Slot(std::uint32_t key) {
        return *AvatarClothesSuitSlotTraits::GetTraitByConflictType(key);
    }

    // Runs frames until the operation calls back, and expects exactly one answer. An answer alone
    // is not success: failure is reported through the box, which then asks to halt.
    bool Succeeds(const std::function<void(const ResultBoxPtr&, Action)>& operation) {
        const auto box = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::QuitApp);
        int answers = 0;
        operation(box, [&answers] { ++answers; });
        EXPECT_TRUE(UpdateUntil([&] { return answers > 0; }));
        EXPECT_EQ(answers, 1);
        return !box->shouldHalt();
    }
    /// The slots that show the born suit's product after the default dress.
    Keys BornSlotsAfterDress(const Ref<StoredSuit>& stored) {
        const auto suit = MakeRef<AvatarClothesSuitInstance>(stored);
        EXPECT_TRUE(Succeeds([&](const ResultBoxPtr& box, const Action& done) {
            ECHelper::AsyncCheckAndTakeOnDefaultClosetItem(box, *suit, done);
        }));
        Keys slots;
        // Slots are visited in this order, so expected lists must be written as bra, brief, shoe.
        // A slot holding another product's item is passed over; one showing the born suit must
        // also have its runtime data loaded.
        for (const std::uint32_t key : {kBra, kBrief, kShoe}) {
            const auto [runtime, item] = suit->GetClosetSuitItem(Slot(key));
            if (!item || item->id != kBornSuitClosetItemId)
                continue;
            slots.push_back(key);
            EXPECT_TRUE(runtime && runtime->data()) << key;
        }
        return slots;
    }
};

TEST_F(BornSuit, AFailedLoadLeavesNothingAndIsTriedAgain) {
    // The first file cannot be read as a suit at all. The second is well formed, but its items
    // have a different id and no closet item is packaged. Neither may leave the suit or the
    // product half set.
    for (const std::string& file : {std::string("junk"), SuitFile("another")}) {
        PackageSuit(file);
        EXPECT_FALSE(Succeeds(ECHelper::AsyncLoadBornSuitData));
        EXPECT_FALSE(ECHelper::bornSuitInstanceDataEntity() || ECHelper::bornSuitClosetItemData());
    }
    // The archive outlives the failed loads and goes only with Shutdown.
    EXPECT_TRUE(AModules::AResourceManager::IsResourceArchiveAdded("sa"));
    ECHelper::Shutdown();
    EXPECT_FALSE(AModules::AResourceManager::IsResourceArchiveAdded("sa"));
}

TEST_F(BornSuit, TheDefaultDressFillsWhatIsFreeAndUnclaimed) {
    // With nothing loaded the dress still answers without an error, and simply adds nothing.
    EXPECT_EQ(BornSlotsAfterDress(MakeRef<StoredSuit>()), Keys{});
    PackageSuit(SuitFile(kBornSuitClosetItemId));
    const auto product = MakeRef<AShop::SkuAdapter>(test::SkuMessage("born", {kBra, kBrief, kShoe}));
    Package("ecclosetitem", kBornSuitClosetItemId, test::TextOf(ABase::Utility::WriteToDataChunk(*product)));
    ASSERT_TRUE(Succeeds(ECHelper::AsyncLoadBornSuitData));

    const auto suit = MakeRef<StoredSuit>();
    // The shoe stays out, although both the suit file and the product have one.
    EXPECT_EQ(BornSlotsAfterDress(suit), (Keys{kBra, kBrief}));

    const auto inPants = MakeRef<StoredSuit>();
    // The brief already stored is the born suit's own, yet it must not show once pants are worn.
    // The bra, which the jeans leave free, is still filled.
    Wear(*inPants, kBornSuitClosetItemId, {kBrief});
    Wear(*inPants, "jeans", {kPants});
    EXPECT_EQ(BornSlotsAfterDress(inPants), Keys{kBra});

    const auto inDress = MakeRef<StoredSuit>();
    // The gown sits in the dress slot but also claims the bra, so that empty slot may not be
    // filled. The brief is taken by the boxers, which must stay.
    Wear(*inDress, "gown", {kDress}, {kBra, kDress});
    Wear(*inDress, "jeans", {kPants});
    Wear(*inDress, "boxers", {kBrief});
    EXPECT_EQ(BornSlotsAfterDress(inDress), Keys{});
    EXPECT_EQ(Slot(kBrief).GetEntityItem(*inDress)->id, "boxers");
}

TEST_F(BornSuit, ALocalFileIsPassedOnUnlessItsSideFileDisagrees) {
    const std::string file = data.Write("file", "bytes"), side = file + ".crc";
    // Returns the text right after the call, so both callbacks must run before it returns. The
    // closing "." shows that the final callback came after the chunk.
    const auto read = [](const std::string& path, const std::string& crcPath) {
        std::string result;
        ECHelper::AsyncLoadLocalFile(
            nullptr, nullptr, path, crcPath,
            [&](const Ref<AIO::DataChunk>& chunk) { result = chunk ? test::TextOf(chunk) : "none"; },
            [&] { result += "."; });
        return result;
    };
    // An empty side path skips the check. A side file that does not exist counts as disagreement
    // and passes on a null chunk, whereas a missing main file skips the chunk callback altogether.
    EXPECT_EQ(read(file, ""), "bytes.");
    EXPECT_EQ(read(file, side), "none.");
    EXPECT_EQ(read(file + "-missing", side), ".");
    GameKit::Crc32::SaveFileBytesCrcFile(*MakeRef<AIO::DataChunk>(file)->OpenReadStream(), side);
    EXPECT_EQ(read(file, side), "bytes.");
}

} // namespace
