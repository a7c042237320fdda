/*
 * Loads closet items from their messages, the package and the disk cache, and checks which source
 * serves them and what is left on disk. A finished item is cached under "ecclosetitem" and the
 * resources it was built from under "resfile", each with a .crc side file next to it. Tests that
 * go through the cache call NewProcess so that the next load has to turn to the disk, and
 * AwaitCacheWrite before they read, damage or replace a cached file. Download counts run on across
 * such rounds.
 */
#include "content/LocalContentTable.h"
#include "content/SkuAdapterContent.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarFaceDecalContainerDataEntity.h"
#include "io/Crc32.h"
#include "tests/content/ContentTest.h"
#include "wardrobe/SkuAdapter.h"

namespace qn = com::corvantad::qn;
using ABase::Utility::WriteToDataChunk;
using test::ItemMessage, test::MeshFile, test::TextOf;

namespace {

class ClosetItemTest : public test::ContentTest {
protected:
    using ItemRequest = test::Request<SkuAdapterContent>;

    static ItemRequest AskItem(const qn::SKUAdapter& message) {
        return Ask<SkuAdapterContent>(message.ClosetItemOrSkuId(), message);
    }
    static const AShop::SkuComponent& ComponentOf(const ItemRequest& item) {
        return item.content->skuAdapter()->sku.value().components.at(0);
    }
    static std::string CacheFile(const char* type, const char* id) {
        return fmt::format("{}content/{}/{}_t0_agl3.bytes", AssetManager::persistDir(), type, id);
    }
};

TEST_F(ClosetItemTest, AnItemIsBuiltOnceAndRepairedFromWhatIsStillCached) {
    constexpr int kVertices = 100'000; // More than is parsed on the main thread.
    const std::string base = MeshFile(1);
    Serve("mesh", MeshFile(kVertices));
    Serve("base", base);
    // Returns the running total of downloads, not those of one round. Waiting for the cache write
    // lets the damage done afterwards hit finished files.
    const auto load = [&] {
        NewProcess();
        const ItemRequest item = AskItem(ItemMessage("coat", 1050, "mesh", "base"));
        EXPECT_TRUE(Succeeds(item));
        EXPECT_EQ(ComponentOf(item).meshData->vertices().size(), kVertices);
        EXPECT_EQ(TextOf(ComponentOf(item).baseResourceData), base);
        AwaitCacheWrite(item);
        return Fetches();
    };
    // The mesh and the base make 2. A damaged item file is rebuilt from both cached resources,
    // still 2; with the mesh damaged as well, that one is fetched, 3. The last round has lost its
    // resources but not the item file, which holds all it needs, still 3.
    EXPECT_EQ(load(), 2);
    Damage(CacheFile("ecclosetitem", "coat"));
    EXPECT_EQ(load(), 2);
    Damage(CacheFile("ecclosetitem", "coat"));
    Damage(CacheFile("resfile", "mesh"));
    EXPECT_EQ(load(), 3);
    std::filesystem::remove_all(ContentBase::contentCacheFolderPath() + "resfile");
    EXPECT_EQ(load(), 3);
}

TEST_F(ClosetItemTest, AListedItemIsUnpackedFromThePackageIntoTheCache) {
    const std::string id(AContent::LocalContentTable::contentInfos().front().contentId);
    const AShop::SkuAdapter packaged(ItemMessage("packaged", 1030, "").Sku());
    Package("ecclosetitem", id,
            TextOf(WriteToDataChunk(packaged, AIO::ResourcePlatform::Any, AIO::FileInfo::EncryptMethod::SevenZip)));
    // The message has another category key and a mesh that is not served, so success and the 30
    // below, from the packaged 1030, show that the package wins over the message.
    const ItemRequest item = AskItem(ItemMessage(id, 1050, "never fetched"));
    ASSERT_TRUE(Succeeds(item));
    EXPECT_EQ(ComponentOf(item).subCategory, 30);
    EXPECT_EQ(test::ReadFile(item.content->localCacheFilePath()), TextOf(WriteToDataChunk(packaged)));
}

TEST_F(ClosetItemTest, AFailedItemIsNeverCached) {
    Serve("junk", "no mesh");
    Serve("empty", "");
    // In order: a mesh that the server lacks, one that does not parse, an empty one, a name that
    // climbs out of its folder, make-up whose base does not parse, and no message at all.
    const std::any messages[] = {ItemMessage("coat", 1050, "missing"),  ItemMessage("coat", 1050, "junk"),
                                 ItemMessage("coat", 1050, "empty"),    ItemMessage("coat", 1050, "../x"),
                                 ItemMessage("coat", 3020, "", "junk"), {}};
    for (const std::any& message : messages) {
        const ItemRequest item = Ask<SkuAdapterContent>("coat", message);
        EXPECT_FALSE(Succeeds(item));
        EXPECT_FALSE(item.content->skuAdapter());
        // Gives a mistaken write the time to land, so that the missing file below means something.
        AwaitCacheWrite(item);
        EXPECT_FALSE(std::filesystem::exists(CacheFile("ecclosetitem", "coat")));
    }
}

TEST_F(ClosetItemTest, ACachedItemThatCannotBeReadIsRemovedAndBuiltOnceMore) {
    Serve("mesh", MeshFile(3));
    const std::string path = CacheFile("ecclosetitem", "coat");
    const std::string crcPath = std::filesystem::path(path).replace_extension(".crc");
    AwaitCacheWrite(AskItem(ItemMessage("coat", 1050, "mesh")));
    const std::string intact = test::ReadFile(path);

    // The mesh's source fails as well in the second round, so that only the cache could serve the item.
    for (const bool freshCopyLoads : {true, false}) {
        SCOPED_TRACE(freshCopyLoads);
        NewProcess();
        // A whole frame with a matching side file, of a kind that the item's reader refuses.
        const std::string file = MeshFile(3);
        const auto mesh = MakeRef<AIO::DataChunk>(Bytes(file.begin(), file.end()));
        mesh->SaveToFile(path);
        // The matching checksum gets the file past the side-file check, so that the item's reader
        // is what refuses it.
        ASSERT_NE(GameKit::Crc32::SaveFileBytesCrcFile(*mesh->OpenReadStream(), crcPath), GameKit::Crc32::kSaveFailed);
        // The first round has cached a good mesh, so both that copy and the server's must go for
        // the retry to fail.
        if (!freshCopyLoads) {
            Serve("mesh", "");
            std::filesystem::remove_all(ContentBase::contentCacheFolderPath() + "resfile");
        }
        const ItemRequest item = AskItem(ItemMessage("coat", 1050, "mesh"));
        EXPECT_EQ(Succeeds(item), freshCopyLoads);
        EXPECT_TRUE(Logged("The cached closet item " + path + " cannot be read, so it is fetched again: "));
        AwaitCacheWrite(item);
        // A missing file counts as an empty string here. The fresh copy restores the bytes of the
        // first write; a failed one leaves neither file.
        EXPECT_EQ(std::filesystem::exists(path) ? test::ReadFile(path) : "", freshCopyLoads ? intact : "");
        EXPECT_EQ(std::filesystem::exists(crcPath), freshCopyLoads);
    }
}

TEST_F(ClosetItemTest, ACachedResourceThatCannotBeReadIsRemovedAndFetchedOnceMore) {
    const std::string path = CacheFile("resfile", "mesh");
    const std::string crcPath = std::filesystem::path(path).replace_extension(".crc");
    // A whole frame, of a kind that the mesh's reader refuses; the server's copy is one as well in the second round.
    const std::string texture = test::TextureFile();
    for (const bool freshCopyLoads : {true, false}) {
        SCOPED_TRACE(freshCopyLoads);
        NewProcess();
        // Without this the item built in the first round would be read from the cache, and the bad
        // mesh file would not be opened.
        std::filesystem::remove_all(ContentBase::contentCacheFolderPath() + "ecclosetitem");
        const auto file = MakeRef<AIO::DataChunk>(Bytes(texture.begin(), texture.end()));
        file->SaveToFile(path);
        ASSERT_NE(GameKit::Crc32::SaveFileBytesCrcFile(*file->OpenReadStream(), crcPath), GameKit::Crc32::kSaveFailed);
        Serve("mesh", freshCopyLoads ? MeshFile(3) : texture);
        const std::size_t fetches = Fetches("mesh");

        const ItemRequest item = AskItem(ItemMessage("coat", 1050, "mesh"));
        EXPECT_EQ(Succeeds(item), freshCopyLoads);
        EXPECT_TRUE(Logged("The cached resource " + path + " cannot be read, so it is fetched again: "));
        // One more download in either round: the bad cached copy triggers one retry, and a bad
        // fresh copy triggers none.
        EXPECT_EQ(Fetches("mesh"), fetches + 1);
        if (freshCopyLoads) {
            EXPECT_EQ(ComponentOf(item).meshData->vertices().size(), 3);
        }
        AwaitCacheWrite(item);
        EXPECT_EQ(std::filesystem::exists(path) ? test::ReadFile(path) : "", freshCopyLoads ? MeshFile(3) : "");
        EXPECT_EQ(std::filesystem::exists(crcPath), freshCopyLoads);
    }
}

TEST_F(ClosetItemTest, ACachedItemThatReadsButCannotBeBuiltIsFetchedAgainOnce) {
    const auto lip = MakeRef<ADE::AvatarLipDataEntity>();
    lip->setDecalData(MakeRef<ADE::AvatarFaceDecalDataEntity>());
    Serve("lip", TextOf(WriteToDataChunk(*lip)));
    const std::string path = CacheFile("ecclosetitem", "rouge");
    const std::string crcPath = std::filesystem::path(path).replace_extension(".crc");

    // The fresh copy fails as well in the second round.
    for (const bool freshCopyLoads : {true, false}) {
        SCOPED_TRACE(freshCopyLoads);
        NewProcess();
        // A whole item file with a matching side file, whose make-up is no decal.
        AShop::SkuAdapter cached(ItemMessage("rouge", 3020, "", "lip").Sku());
        // The item still reads, as these bytes are carried along unparsed; they fail when the
        // decal is to be built from them.
        cached.sku->components.at(0).baseResourceData = MakeRef<AIO::DataChunk>(Bytes(8, 0x5A));
        const auto file = WriteToDataChunk(cached);
        file->SaveToFile(path);
        ASSERT_NE(GameKit::Crc32::SaveFileBytesCrcFile(*file->OpenReadStream(), crcPath), GameKit::Crc32::kSaveFailed);
        if (!freshCopyLoads) {
            Serve("lip", "no lip");
            std::filesystem::remove_all(ContentBase::contentCacheFolderPath() + "resfile");
        }
        const ItemRequest item = AskItem(ItemMessage("rouge", 3020, "", "lip"));
        EXPECT_EQ(Succeeds(item), freshCopyLoads);
        EXPECT_TRUE(Logged("The cached closet item " + path + " cannot be built, so it is fetched again"));
        if (freshCopyLoads) {
            EXPECT_TRUE(ComponentOf(item).decalContainerDataEntity->decalData());
        }
        AwaitCacheWrite(item);
        // Compares with the bad file, not a good one, so a rewritten file and a removed one both
        // pass; the side file tells the two apart.
        EXPECT_NE(std::filesystem::exists(path) ? test::ReadFile(path) : "", TextOf(file));
        EXPECT_EQ(std::filesystem::exists(crcPath), freshCopyLoads);
    }
}

TEST_F(ClosetItemTest, AMeshCancelledUnderAnotherItemFailsThisOneToo) {
    Serve("shared", MeshFile(3));
    const ItemRequest first = AskItem(ItemMessage("red", 1050, "shared"));
    const ItemRequest second = AskItem(ItemMessage("blue", 1050, "shared"));
    // Both items wait for the one mesh, so cancelling through the first takes it from the second
    // as well. Asking for "blue" again succeeds, so the failure is not kept.
    first.box->Cancel();
    EXPECT_FALSE(Succeeds(second));
    EXPECT_FALSE(second.content->skuAdapter());
    EXPECT_TRUE(Succeeds(AskItem(ItemMessage("blue", 1050, "shared"))));
}

TEST_F(ClosetItemTest, ClothClipsOutliveTheCacheWrite) {
    const auto clips = MakeRef<ADE::AvatarClothAnimationSetDataEntity>();
    clips->AddClip("walk", 1, std::vector<Vec3>(2));
    Serve("clips", TextOf(AIO::ASerialization::SaveToDataChunk(clips)));
    auto component = qn::SKUComponent::CreateBuilder();
    component.SetComponentId("").SetName("").SetSkinOverlayMask(0).SetCategory(1).SetSubCategory(40);
    auto sku = qn::SKU::CreateBuilder();
    sku.SetSkuId("skirt").AddComponents(component.SetClothAnimationId("clips").Build());

    const ItemRequest item =
        AskItem(qn::SKUAdapter::CreateBuilder().SetClosetItemOrSkuId("skirt").SetSku(sku.Build()).Build());
    ASSERT_TRUE(Succeeds(item));
    // The clips are counted after the write has ended, since the item in memory must still have
    // them once it has been saved.
    AwaitCacheWrite(item);
    EXPECT_EQ(ComponentOf(item).clothAnimationSet->clipCount(), 1);
}

TEST_F(ClosetItemTest, MakeUpGetsTheDecalOfItsTemplateFromEitherSource) {
    const auto lip = MakeRef<ADE::AvatarLipDataEntity>();
    lip->setDecalData(MakeRef<ADE::AvatarFaceDecalDataEntity>());
    // Saved before the template id is set, so the template carries the decal and refers to no
    // further template.
    const std::string templateFile = TextOf(WriteToDataChunk(*lip));
    lip->setTemplateId("template");
    Serve("lip", TextOf(WriteToDataChunk(*lip)));
    // The lip's own decal does not stand in for the template, which is not served yet.
    EXPECT_FALSE(Succeeds(AskItem(ItemMessage("rouge", 3020, "", "lip"))));

    Serve("template", templateFile);
    // The first round builds from the message and writes the cache file that the second, after
    // NewProcess, can read.
    for (const char* source : {"message", "cache"}) {
        NewProcess();
        const ItemRequest item = AskItem(ItemMessage("rouge", 3020, "", "lip"));
        ASSERT_TRUE(Succeeds(item)) << source;
        EXPECT_TRUE(ComponentOf(item).decalContainerDataEntity->decalData()) << source;
        AwaitCacheWrite(item);
    }
}

} // namespace
