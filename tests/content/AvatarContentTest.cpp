/*
 * Takes AvatarContent from a hand-built server record to a dressed avatar and checks what loads,
 * fails, is kept or is let go on the way. A test fills the fixture's `record` through Wear,
 * WearGarment or SetBytes, and AskAvatar stores a snapshot of it on the test server and starts the
 * load. The load goes on after that call returns, so tests run frames with UpdateUntil or ask
 * Succeeds before they look at the suit. Faults, meshes and packaged files have to be in place
 * before the request.
 */
#include "content/AvatarContent.h"

#include "app/GameInit.h"
#include "content/LocalShapes.h"
#include "content/SkuAdapterContent.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MaterialDataEntity.h"
#include "io/AResourceManager.h"
#include "io/ResourceArchiveWriter.h"
#include "shaping/AvatarFaceShape.h"
#include "tests/content/ContentTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/SkuAdapter.h"
#include "wardrobe/SlotDocData.h"

namespace qn = com::corvantad::qn;
namespace Table = AContent::LocalContentTable;
using test::ItemMessage, test::MeshFile, test::TextOf;

namespace {

constexpr std::uint32_t kPants = 1030, kDress = 1040, kCoat = 1050, kHair = 3000, kLip = 3020;

// The key must be one that the trait table knows, as the result is dereferenced at once.
const AvatarClothesSuitSlotTrait& Slot(std::uint32_t key) {
    return *AvatarClothesSuitSlotTraits::GetTraitByConflictType(key);
}

class AvatarContentTest : public test::ContentTest {
protected:
    using AvatarRequest = test::Request<AvatarContent>;

    // The document's load runs on this component, which must not start the module.
    AvatarContentTest() { Node::Create()->AddComponent<GameInit>()->setEnabled(false); }

    void SetBytes(AvatarServerFieldID field, const std::string& bytes) {
        auto pair = qn::KeyValueBytes::CreateBuilder();
        record.AddBPair(pair.SetKey(int(field)).SetValue(Bytes(bytes.begin(), bytes.end())).Build());
    }
    // Writes the three entries of a worn item, each under a field id from its slot's trait. `id`
    // is independent of the id inside `itemBytes`, and a higher stamp means put on later.
    void Wear(std::uint32_t key, const std::string& id, std::uint32_t stamp, const std::string& itemBytes) {
        record.AddSPair(qn::KeyValueString::CreateBuilder().SetKey(int(Slot(key).afMainId)).SetValue(id).Build());
        record.AddIPair(qn::KeyValueInteger::CreateBuilder().SetKey(int(Slot(key).afStampId)).SetValue(stamp).Build());
        SetBytes(Slot(key).afAppItemDataId, itemBytes);
    }
    /// Its mesh is the file `id` + " mesh".
    void WearGarment(std::uint32_t key, const std::string& id, std::uint32_t stamp,
                     std::vector<std::uint32_t> conflicts = {}) {
        Serve(id + " mesh", MeshFile(3));
        Wear(key, id, stamp, TextOf(MakeRef<AIO::DataChunk>(ItemMessage(id, key, id + " mesh", {}, conflicts))));
    }
    // Builds the record as it stands now, so pairs added later need another call. With `replace`
    // set, a load of this avatar that is still running is ended in favour of the new one.
    AvatarRequest AskAvatar(bool replace = false) {
        server.Store("avatars/anna.pb", record.Build());
        return Ask<AvatarContent>("anna", AvatarContent::AppData("role"), replace);
    }

    static Ref<AvatarClothesSuitInstance> SuitOf(const AvatarRequest& avatar) {
        return avatar.content->avatarData()->clothesSuitInstance();
    }
    static bool Shows(const AvatarRequest& avatar, std::uint32_t key) {
        const auto item = SuitOf(avatar)->GetClosetSuitItem(Slot(key)).runtimeItem;
        return item && item->clothesData();
    }

    qn::AvatarData::Builder record = qn::AvatarData::CreateBuilder();
};

// The dress has stamp 9 and the trousers 5, so the dress goes on first although its stalled mesh
// makes the trousers arrive before it.
TEST_F(AvatarContentTest, ItemsArePutOnNewestFirstHoweverTheyArrive) {
    // The old trousers claim the dress's slot as well, and would keep the dress out of it if they came first.
    WearGarment(kDress, "dress", 9);
    WearGarment(kPants, "trousers", 5, {kDress});
    server.Fail(server::Fault::Stall(), 1, "dress mesh");
    const AvatarRequest avatar = AskAvatar();
    // The trousers' side file in the cache shows that their item has arrived. Without this wait
    // the next check could hold merely because they were still loading.
    ASSERT_TRUE(UpdateUntil([&] {
        return std::filesystem::exists(ContentBase::contentCacheFolderPath() + "ecclosetitem/trousers_t0_agl3.crc");
    }));
    EXPECT_FALSE(Shows(avatar, kPants));

    ASSERT_TRUE(UpdateUntil([&] { return Fetches("dress mesh") == 1; }));
    server.ReleaseStalled();
    ASSERT_TRUE(Succeeds(avatar));
    EXPECT_TRUE(Shows(avatar, kDress) && Shows(avatar, kPants));
    EXPECT_EQ(avatar.content->avatarData()->roleId(), "role");
}

TEST_F(AvatarContentTest, ItemsWhoseMessagesNameOneProductAreAllDelivered) {
    // Both entries carry the id "product" in their message, while the record calls them "first"
    // and "second". The dress, with stamp 0, comes after both of them.
    const std::string bytes = TextOf(MakeRef<AIO::DataChunk>(ItemMessage("product", kCoat, "")));
    Wear(kCoat, "first", 2, bytes);
    Wear(kPants, "second", 1, bytes);
    WearGarment(kDress, "dress", 0);
    const AvatarRequest avatar = AskAvatar();
    ASSERT_TRUE(Succeeds(avatar));
    EXPECT_TRUE(Shows(avatar, kDress));
}

TEST_F(AvatarContentTest, ARebuildKeepsWhatIsStillWornAndReleasesTheRest) {
    WearGarment(kCoat, "coat", 2);
    WearGarment(kPants, "trousers", 1);
    SetBytes(AvatarServerFieldID::BodySkinMaskTex, test::TextureFile());
    AvatarRequest avatar = AskAvatar();
    ASSERT_TRUE(Succeeds(avatar));
    EXPECT_TRUE(SuitOf(avatar)->bodySkinMaskTex());
    // These pointers do not keep the contents loaded: the waits below expect state() to turn false
    // while both are still in scope.
    const auto coat = Ask<SkuAdapterContent>("coat").content.shared();
    const auto trousers = Ask<SkuAdapterContent>("trousers").content.shared();

    SuitOf(avatar)->dataEntity()->ResetBodySkinTexture();
    // Set once for two reloads: the first keeps the mask and the second, with the flag not set
    // again, loses it. One setting covers one rebuild.
    avatar.content->keepLastBodySkinMaskTexture = true;
    for (const bool keepsMask : {true, false}) {
        EXPECT_TRUE(Succeeds(Reload(avatar.content)));
        EXPECT_EQ(bool(SuitOf(avatar)->bodySkinMaskTex()), keepsMask);
    }
    SuitOf(avatar)->SetClosetItemInvalid("coat");
    EXPECT_TRUE(Succeeds(Reload(avatar.content)));
    EXPECT_TRUE(UpdateUntil([&] { return !coat->state(); }));
    EXPECT_TRUE(trousers->state());
    // One load and three reloads have run by now with a single fetch, so a reload rebuilds from
    // data that the avatar already has.
    EXPECT_EQ(Fetches("avatar/main"), 1);

    avatar.content = nullptr;
    EXPECT_TRUE(UpdateUntil([&] { return !trousers->state(); }));
}

// The record stays empty, so the hair can come from the born suit alone. The runtime item is
// looked at after the reload, not after the first load.
TEST_F(AvatarContentTest, AnAvatarWithoutHairGetsTheBornSuitsAndShowsItAfterARebuild) {
    const std::string bornId = ECHelper::kBornSuitClosetItemId;
    const qn::SKUAdapter message = ItemMessage(bornId, kHair, "");
    const auto born = MakeRef<ADE::AvatarClothesSuitInstanceDataEntity>();
    Slot(kHair).GetEntityItem(*born, true)->Reset(bornId, 0, MakeRef<AIO::DataChunk>(message));
    package.Write("streaming/corvanta/kolmar/content/default_suit_instance_data_entity_t0_agl3.bytes",
                  TextOf(ABase::Utility::WriteToDataChunk(*born)));
    Package("ecclosetitem", bornId, TextOf(ABase::Utility::WriteToDataChunk(AShop::SkuAdapter(message.Sku()))));
    for (const char* name : {"be", "sa"}) {
        AIO::Stream archive(AModules::ResourceArchiveWriter().ToBytes(), AIO::ReadWriteMode::Read);
        AModules::AResourceManager::AddResourceArchive(name, archive, true);
    }
    // The callback does nothing, so the next line polls for the result. The data must be there
    // before the avatar is asked for, as its hair is taken from it.
    ECHelper::AsyncLoadBornSuitData(AvatarRequest().box, [] {});
    ASSERT_TRUE(UpdateUntil([] { return bool(ECHelper::bornSuitClosetItemData()); }));

    const AvatarRequest avatar = AskAvatar();
    ASSERT_TRUE(Succeeds(avatar));
    EXPECT_EQ(SuitOf(avatar)->GetClosetSuitItem(Slot(kHair)).clothesItem->id, bornId);
    ASSERT_TRUE(Succeeds(Reload(avatar.content)));
    const auto hair = SuitOf(avatar)->GetClosetSuitItem(Slot(kHair)).runtimeItem;
    EXPECT_TRUE(hair && hair->data());
}

TEST_F(AvatarContentTest, MakeUpAndEyebrowsGetTheirShapes) {
    using namespace AModules::AvatarFaceShape;
    // Both rows must exist, as the lookups are dereferenced. Type 2 and density 90 are set again
    // as face parameters below, so the avatar arrives at this same eyebrow row.
    const Table::ContentInfo& lip = *Table::GetContentInfoByName("shape_lip_yuanbao_001");
    const Table::ContentInfo& brow = *GetEyebrowContentInfo(2, 90);
    Package("resfile", lip.contentId, test::TextureFile());
    Package("resfile", brow.contentId, TextOf(ABase::Utility::WriteToDataChunk(ADE::MaterialDataEntity())));
    Wear(kLip, "rouge", 1, TextOf(MakeRef<AIO::DataChunk>(ItemMessage("rouge", kLip, ""))));
    SetBytes(Slot(kLip).afExtraDocDataId, TextOf(ABase::Utility::WriteToDataChunk(AvatarClothesSuitSlot_LipDocData())));
    const auto primary = MakeRef<ADE::AvatarPrimaryDataEntity>();
    primary->faceShapeParamters()->SetByteParam(ParamKey_EyebrowType, 2);
    primary->faceShapeParamters()->SetByteParam(ParamKey_EyebrowDensity, 90);
    SetBytes(AvatarServerFieldID::PrimaryData, TextOf(AIO::ASerialization::SaveToDataChunk(primary)));

    const AvatarRequest avatar = AskAvatar();
    ASSERT_TRUE(Succeeds(avatar));
    for (const Table::ContentInfo* row : {&lip, &brow}) {
        // Without this check two empty results would compare equal, and a shape that never loaded
        // would pass.
        ASSERT_TRUE(Table::shapeData(*row)) << row->name;
        EXPECT_EQ(avatar.content->avatarData()->GetShapeContentData(row->dataType, row->dataIndex), shapeData(*row));
    }
}

TEST_F(AvatarContentTest, BadDataFailsOnceAndGoodDataLoadsAfterwards) {
    const Action spoilers[] = {
        [&] { SetBytes(AvatarServerFieldID::PrimaryData, "junk"); },
        [&] { Wear(kCoat, "coat", 1, "\xFF junk"); },
        [&] { Wear(kCoat, "../x", 1, TextOf(MakeRef<AIO::DataChunk>(ItemMessage("../x", kCoat, "")))); },
        [&] { Wear(kCoat, "coat", 1, TextOf(MakeRef<AIO::DataChunk>(ItemMessage("coat", kCoat, "missing")))); },
    };
    for (const Action& spoil : spoilers) {
        // Discards the pairs of the round before, so that each failure has a single cause.
        record = qn::AvatarData::CreateBuilder();
        spoil();
        EXPECT_FALSE(Succeeds(AskAvatar()));
    }
    EXPECT_FALSE(Succeeds(Ask<AvatarContent>("bert", AvatarContent::AppData("../role"))));
    EXPECT_FALSE(Succeeds(Ask<AvatarContent>("Local001", std::string("AvatarLocal"))));

    record = qn::AvatarData::CreateBuilder();
    WearGarment(kCoat, "coat", 1);
    EXPECT_TRUE(Succeeds(AskAvatar()));
}

TEST_F(AvatarContentTest, AReloadTakesOverTheDownloadOfTheLoadThatItEnds) {
    WearGarment(kCoat, "coat", 1);
    server.Fail(server::Fault::Stall(), 1, "coat mesh");
    const AvatarRequest ended = AskAvatar();
    ASSERT_TRUE(UpdateUntil([&] { return Fetches("coat mesh") == 1; }));
    const Ref<SkuAdapterContent> coat = Ask<SkuAdapterContent>("coat").content;
    const int holders = coat->refCount();

    const AvatarRequest avatar = AskAvatar(true);
    EXPECT_FALSE(Succeeds(ended));
    // The new avatar holds the coat in the old one's place once it waits for it.
    ASSERT_TRUE(UpdateUntil([&] { return coat->refCount() == holders; }));
    // Released any earlier, the download could finish before the new load has hold of it, and the
    // single fetch below would not show a handover.
    server.ReleaseStalled();
    ASSERT_TRUE(Succeeds(avatar));
    EXPECT_TRUE(Shows(avatar, kCoat));
    EXPECT_EQ(Fetches(), 1);
    EXPECT_FALSE(ContentBase::isLatestContentResourceError());
}

TEST_F(AvatarContentTest, ALoadMayBeCutShortInAnyFrame) {
    WearGarment(kCoat, "coat", 1);
    SetBytes(AvatarServerFieldID::BodySkinMaskTex, test::TextureFile());
    // The cut moves later each round until the load answers before it. The integer division widens
    // the step: 0 to 8 one by one, then 10, 12, 14, 16, 19. HasFailure stops the loop after a
    // failed check.
    for (int frames = 0; !HasFailure(); frames += 1 + frames / 8) {
        const AvatarRequest avatar = AskAvatar();
        int passed = 0;
        ASSERT_TRUE(UpdateUntil([&] { return passed++ == frames || *avatar.answers > 0; }));
        if (*avatar.answers > 0) {
            EXPECT_TRUE(Succeeds(avatar));
            break;
        }
        // A shutdown in mid-load must still answer the request, as a failure and without avatar
        // data. Initialize readies the manager for the next round.
        manager().Shutdown();
        EXPECT_FALSE(Succeeds(avatar));
        EXPECT_FALSE(avatar.content->avatarData());
        manager().Initialize();
    }
    EXPECT_THAT(host.BoxContents(), testing::IsEmpty());
}

TEST_F(AvatarContentTest, ACacheWriteStoresTheMessageUntilAResourceErrorRemovesIt) {
    WearGarment(kCoat, "coat", 1);
    const AvatarRequest avatar = AskAvatar();
    ASSERT_TRUE(Succeeds(avatar));
    // The role and the avatar's name form the path. The load alone writes no such file;
    // AsyncCacheToLocal does, with the same bytes that the server holds.
    const std::string path = AssetManager::persistDir() + "roles/role/anna/adata.bytes";
    EXPECT_FALSE(std::filesystem::exists(path));

    avatar.content->AsyncCacheToLocal();
    AwaitCacheWrite(avatar);
    EXPECT_EQ(test::ReadFile(path), test::ReadFile(server.folder.path() / "avatars/anna.pb"));
    ContentBase::RemoveLatestCacheFiles();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(avatar.content->localCacheCrcFilePath()));
}

} // namespace
