/*
 * Checks how an avatar document is filled from a server message and the local cache, and how its
 * textures, suits and pending changes behave afterwards. A load reads the cache files, hands them
 * over together with the message, lets workers decode the fields and then delivers these to the
 * document frame by frame, ending in one callback. Errors of the message gather in the result box,
 * while damage in a cached file raises an error box or leaves the member empty. StartLoad and
 * Finish split a load so that tests can step in between.
 */
#include "content/assets/AssetManager.h"
#include "document/AvatarDataCache.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/AvatarDataFieldTrait.h"
#include "document/TextureFamily.h"
#include "document/TextureSaver.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "engine/base/ThreadPool.h"
#include "net/schema/AvatarDef.h"
#include "shaping/AvatarBodilyFormParam.h"
#include "tests/document/DocumentTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

namespace {

namespace fs = std::filesystem;
namespace qn = com::corvantad::qn;
using AAsyncRequest::AsyncResultBox;
using Field = AvatarServerFieldID;
using Fields = std::vector<std::pair<Field, Bytes>>;
using test::FileOf, test::Near, test::Plain, test::ReadPixels;
using testing::ElementsAre, testing::IsEmpty, testing::UnorderedElementsAre;

const Color kOrange(1, 0.6f, 0.2f, 1);
const Bytes kJunk{1, 2, 3, 4, 5};

Bytes PrimaryData(float height) {
    const auto primary = MakeRef<ADE::AvatarPrimaryDataEntity>();
    primary->SetFloat(ADE::AvatarPrimaryDataEntity::FieldIndex::IntHeight, height);
    return FileOf(primary);
}

Bytes HeadDiff() {
    const auto diff = MakeRef<ADE::MeshDiffDataEntity>();
    diff->Assign(7, {.vertices = {{1, 2, 3}}});
    return FileOf(diff);
}

Fields WholeAvatar() {
    return {{Field::PrimaryData, PrimaryData(181)},
            {Field::BodilyFormParam,
             qn::AvatarBodilyFormParam::CreateBuilder().SetHeight(1810).SetWeight(70).Build().ToByteArray()},
            {Field::HeadMeshData, HeadDiff()},
            {Field::HeadTexOriginal, FileOf(Plain(kOrange))},
            {Field::ShoeAppItemData, {4, 5}},
            {Field::BodySkinMaskTex, {6}}};
}

/// Of an avatar that wears "boots".
qn::AvatarData Message(const Fields& fields) {
    // The suit's simple values travel in pairs of their own: key 68 becomes the shoe's id and key
    // 69 its stamp, as ExpectWholeAvatar checks.
    auto message = qn::AvatarData::CreateBuilder();
    message.AddSPair(qn::KeyValueString::CreateBuilder().SetKey(68).SetValue("boots").Build());
    message.AddIPair(qn::KeyValueInteger::CreateBuilder().SetKey(69).SetValue(3).Build());
    for (const auto& [id, bytes] : fields)
        message.AddBPair(qn::KeyValueBytes::CreateBuilder().SetKey(static_cast<int>(id)).SetValue(bytes).Build());
    return message.Build();
}

class Loading : public test::DocumentTest {
protected:
    /// Into a new document, as the avatar's content does it.
    void StartLoad(const Fields& fields, bool cacheToLocal = true) {
        document = MakeRef<AvatarData>("user", "role", "avatar");
        result = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::QuitApp);
        // Without the reset, Finish would return at once on the answer to an earlier load.
        answers = 0;
        AvatarDataCache cache;
        cache.LoadCacheFiles("role", "avatar");
        document->SetAndCachePBDataAsync(result, Message(fields), cacheToLocal, *cache.cachedDataChunks(),
                                         [this] { ++answers; });
        // The load is still under way here, and the cache object dies with this function, so the
        // load has to keep what it needs of the cached chunks.
        cache.Clear();
    }
    void Finish() {
        // A failed assertion leaves only this function; the test itself goes on.
        ASSERT_TRUE(FramesUntil([this] { return answers > 0; }));
    }
    void Load(const Fields& fields, bool cacheToLocal = true) {
        StartLoad(fields, cacheToLocal);
        Finish();
    }

    void ExpectWholeAvatar() {
        EXPECT_FALSE(result->hasError());
        // The document keeps two separate heights, 181 in the primary data and 1810 in the body
        // form, so neither may overwrite the other.
        EXPECT_EQ(document->primaryData()->initHeight(), 181);
        EXPECT_EQ(document->bodilyFormParam()->getHeightAndWeight(), std::pair(1810, 70));
        EXPECT_EQ(document->headMeshData()->vertices()[0], Vec3(1, 2, 3));
        // No eyelash mesh is sent, and a missing field must stay empty instead of getting a
        // default.
        EXPECT_FALSE(document->eyelashMeshData());
        EXPECT_TRUE(Near(ReadPixels(document->GetTexture(Index::HeadOriginalTex)).center(), kOrange));
        const auto suit = document->clothesSuitInstance()->dataEntity();
        EXPECT_EQ(std::pair(suit->shoeItem->id, suit->shoeItem->stamp), std::pair(std::string("boots"), 3));
        EXPECT_THAT(suit->shoeItem->appClosetItemData()->ToBytes(), ElementsAre(4, 5));
        EXPECT_THAT(suit->bodySkinMaskTextureBytes()->ToBytes(), ElementsAre(6));
    }

    static fs::path folder() { return AssetManager::persistDir() + "roles/role/avatar"; }
    static std::vector<std::string> CachedFiles() {
        std::vector<std::string> names;
        // The directory is listed in no particular order, so callers expecting several names
        // compare them unordered. The folder has to exist, or the iterator throws.
        for (const auto& file : fs::directory_iterator(folder()))
            names.push_back(file.path().filename());
        return names;
    }

    ResultBoxPtr result;
    int answers = 0;
};

} // namespace

TEST_F(Loading, AMessageFillsTheDocumentAndTheCacheAndThenTheCacheAloneWillDo) {
    Load(WholeAvatar(), false);
    ExpectWholeAvatar();
    EXPECT_THAT(CachedFiles(), IsEmpty());

    Load(WholeAvatar());
    // Six fields give five files, because the shoe's data and the skin mask share clothesSuit.obj.
    EXPECT_THAT(CachedFiles(), UnorderedElementsAre("primaryData.obj", "bodilyFormParam.obj", "headMeshData.obj",
                                                    "headTexOriginal.jpg", "clothesSuit.obj"));
    const Bytes sent = PrimaryData(181);
    // The cache holds the very bytes that were sent, not a fresh serialization of the decoded
    // entity.
    EXPECT_EQ(test::ReadFile(folder() / "primaryData.obj"), std::string(sent.begin(), sent.end()));

    const auto written = fs::last_write_time(folder() / "clothesSuit.obj");
    // The message names one field without bytes, so the whole avatar now has to come from the
    // cache files.
    Load({{Field::PrimaryData, {}}});
    EXPECT_FALSE(document->nativeTextureFamily()->GetNativeTexture(1)) << "It is read only on demand.";
    ExpectWholeAvatar();
    // A suit that came from the cache is not written back, which the unchanged file time shows.
    EXPECT_EQ(fs::last_write_time(folder() / "clothesSuit.obj"), written);
}

TEST_F(Loading, ACachedTextureIsReadAheadOnAWorkerAndADamagedOneIsLeftToTheDocument) {
    Load(WholeAvatar());
    const auto readAhead = [this] {
        // Loads into a new document each time, so that the texture is not already in the family
        // when reading ahead begins.
        Load({{Field::PrimaryData, {}}});
        bool done = false;
        document->ReadCachedTextureAsync(Index::HeadOriginalTex, [&done] { done = true; });
        EXPECT_FALSE(done) << "decoded on a worker";
        EXPECT_TRUE(FramesUntil([&done] { return done; }));
        return document->nativeTextureFamily()->GetNativeTexture(1);
    };
    EXPECT_TRUE(readAhead());
    EXPECT_TRUE(Near(ReadPixels(document->GetTexture(Index::HeadOriginalTex)).center(), kOrange));

    // Cutting the file to 10 bytes makes it undecodable. The callback must still come, with no
    // texture left behind, and a later request finds none either. The load's own result stays free
    // of errors.
    fs::resize_file(folder() / "headTexOriginal.jpg", 10);
    EXPECT_FALSE(readAhead());
    EXPECT_FALSE(document->GetTexture(Index::HeadOriginalTex));
    EXPECT_FALSE(result->hasError());
}

TEST_F(Loading, OneFieldIsHandedOverInEachFrame) {
    StartLoad({});
    // With the decoding done, what remains is the handing over, so the frames counted next do not
    // depend on the speed of the workers.
    engine::ThreadPool::WaitIdle();
    Frames(10);
    EXPECT_EQ(answers, 0) << "An empty message starts eleven fields.";
    // Eleven fields need more than ten frames; the answer has come by the twelfth.
    Frames(2);
    EXPECT_EQ(answers, 1);
}

TEST_F(Loading, AJunkFieldFailsTheLoadIsNotCachedAndSparesTheOthers) {
    // This one serializes properly but contains no image, so it fails later than the plain junk
    // bytes do.
    const auto emptyTexture = MakeRef<ADE::TextureDataEntity>();
    const Fields cases{{Field::HeadImage, kJunk},
                       {Field::HeadTexCurrent, kJunk},
                       {Field::BodilyFormParam, kJunk},
                       {Field::EyelashMeshData, kJunk},
                       {Field::HeadNormalTex, FileOf(emptyTexture)}};
    for (const auto& junk : cases) {
        SCOPED_TRACE(static_cast<int>(junk.first));
        // Each junk field travels with one good field, which must still arrive and be the only one
        // cached. The ids Num and None carry junk too and leave no file.
        Load({junk, {Field::PrimaryData, PrimaryData(150)}, {Field::Num, kJunk}, {Field::None, kJunk}});
        EXPECT_TRUE(result->hasError());
        EXPECT_EQ(document->primaryData()->initHeight(), 150);
        EXPECT_THAT(CachedFiles(), ElementsAre("primaryData.obj"));
    }
}

TEST_F(Loading, TheHeadImageLoadsInBothFormsFromMessageAndCache) {
    const auto png =
        AModules::TextureSaver::SyncSave(document->LoadNativeTexture(Index::HeadImage, Plain(kOrange)), true);
    // The image may arrive as a serialized entity or as the bare bytes of the encoded picture.
    for (const Bytes& form : {FileOf(png), png->textureBuffer()->ToBytes()}) {
        // Sent, then named but left to the dictionary, then not named and so read on demand.
        for (const Fields& fields : {Fields{{Field::HeadImage, form}}, Fields{{Field::HeadImage, {}}}, Fields{}}) {
            // The order of the three matters: only the first load brings the image, and the other
            // two find it in the cache that load has filled. The next form then replaces it.
            Load(fields);
            EXPECT_FALSE(result->hasError());
            EXPECT_TRUE(Near(ReadPixels(document->GetTexture(Index::HeadImage)).center(), kOrange));
        }
    }
    EXPECT_THAT(host.BoxContents(), IsEmpty());
}

TEST_F(Loading, ADamagedCachedMeshRaisesTheBoxFromTheMainThread) {
    MakeRef<AIO::DataChunk>(ByteView(kJunk))
        ->SaveToFile(AvatarHelper::GetAvatarFieldCacheDir("role", "avatar", true) + "headMeshData.obj");
    // The damage is in the cache and not in the message, so the load itself reports success and
    // the trouble shows as an error box.
    Load({});
    EXPECT_FALSE(result->hasError());
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
    // Asking for the mesh reads the file again and raises a second box, so the first failure is
    // not remembered as final.
    EXPECT_FALSE(document->headMeshData());
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError", "GeneralError"));
}

TEST_F(Loading, AReleasedDocumentLivesUntilItsLoadHasEnded) {
    StartLoad(WholeAvatar());
    // The exchange leaves the fixture without a document, and the temporary reference ends with
    // this statement. From here on only the running load keeps the document alive.
    const std::weak_ptr<AvatarData> released = std::exchange(document, nullptr).shared();
    Finish();
    // The document may still be held when the answer arrives, so one more frame passes before it
    // is expected to be gone.
    Frame();
    EXPECT_FALSE(result->hasError());
    EXPECT_TRUE(released.expired());
}

TEST_F(Loading, AShutdownEndsTheHandingOverButStillCallsBack) {
    StartLoad(WholeAvatar());
    engine::ThreadPool::WaitIdle();
    // Two frames hand over at most two fields, so most of the avatar is still waiting when the
    // shutdown comes.
    Frames(2);
    gameInit->Shutdown(true, true);
    Finish();
    // Which fields got through depends on the order of handing over, so the check asks only that
    // these two are not both present.
    EXPECT_FALSE(document->clothesSuitInstance() && document->bodilyFormParam());
}

TEST_F(Loading, IdsThatWouldLeaveTheCacheTouchNoFile) {
    const std::array ids{0};
    // Either id alone is enough to refuse the pair. An empty role is allowed and maps to a folder
    // of its own, as the last check shows, so the final pair fails because of its avatar id.
    for (const auto& [role, avatar] : {std::pair("..", "a"), {"r", "../x"}, {"r/s", "a"}, {"", "."}}) {
        EXPECT_THROW(AvatarDataCache().LoadCacheFiles(role, avatar), engine::ArgumentError);
        EXPECT_THROW(AvatarDataCache::RemoveCachedFiles(role, avatar, ids), engine::ArgumentError);
    }
    // The ids are checked before any folder is made.
    EXPECT_FALSE(fs::exists(AssetManager::persistDir() + "roles"));
    EXPECT_EQ(AvatarHelper::GetAvatarFieldCacheDir("", "a", false),
              AssetManager::persistDir() + "roles/_other_role_/a/");
}

TEST_F(Loading, OnlyFieldsWithAFileOfTheirOwnAreRemoved) {
    Load(WholeAvatar());
    // Ids without a file, such as 500 and -1, are passed over without an error. clothesSuit.obj
    // stays, since it holds more than one field.
    AvatarDataCache::RemoveCachedFiles("role", "avatar", std::array{0, 2, 5, 7, 70, 159, 500, -1});
    EXPECT_THAT(CachedFiles(), UnorderedElementsAre("headMeshData.obj", "clothesSuit.obj"));
}

TEST_F(Loading, TheSuitsFollowTheDocumentsRuntimeReference) {
    const auto newSuit = [] {
        return MakeRef<AvatarClothesSuitInstance>(MakeRef<ADE::AvatarClothesSuitInstanceDataEntity>());
    };
    const auto first = newSuit(), second = newSuit(), replacement = newSuit();
    // Counted before the document exists, so whatever native objects it creates, such as the
    // texture below, must be gone again after the block.
    const std::int64_t nativeObjects = Object_GetLiveCount();
    {
        const RuntimeRef<AvatarData> shown = MakeRef<AvatarData>("", "", "other");
        shown->setClothesSuitInstance(first);
        shown->setReplaceClothesSuitInstance(replacement);
        // Replacing a suit while the document is referenced moves the runtime reference from the
        // first suit to the second.
        shown->setClothesSuitInstance(second);
        shown->primaryData();
        shown->LoadNativeTexture(Index::HeadOriginalTex, Plain(kOrange));
        EXPECT_FALSE(first->isRuntimeReferenced());
        EXPECT_TRUE(second->isRuntimeReferenced() && replacement->isRuntimeReferenced());
    }
    // The local variables still hold the suits, so only the runtime reference has ended, not the
    // objects themselves.
    EXPECT_FALSE(second->isRuntimeReferenced() || replacement->isRuntimeReferenced());
    EXPECT_EQ(Object_GetLiveCount(), nativeObjects);
}

TEST_F(Loading, ChangesKeepTheirOrderAndAreRefusedDuringAnUpload) {
    // The list belongs to the AvatarData class and not to one document, so changes to any avatar
    // meet here.
    AvatarDataDirtyMember& changes = AvatarData::dirtyMembers();
    changes.Add(AvatarData::BodilyFormParamFieldTrait(), MakeRef<AIO::DataChunk>(Bytes(1)));
    changes.AddTexture(Index::HeadImage);
    changes.Add(AvatarData::PrimaryDataFieldTrait(), MakeRef<AIO::DataChunk>(Bytes(2)));
    // Adding a field again replaces its data but keeps its first place. The chunks differ in
    // length, so the 3 recorded in front shows both.
    changes.Add(AvatarData::BodilyFormParamFieldTrait(), MakeRef<AIO::DataChunk>(Bytes(3)));
    changes.setIsUploading(true);
    EXPECT_THROW(changes.AddTexture(Index::HeadGMSA), engine::InvalidOperationError);

    std::vector<std::pair<Field, int>> recorded;
    changes.Foreach([&](const auto& info) {
        // A texture change has no data chunk at this point and is recorded as 0; the refused
        // HeadGMSA must not appear at all.
        recorded.emplace_back(info.fieldTrait->fieldId(), info.dataChunk ? info.dataChunk->length() : 0);
    });
    EXPECT_THAT(recorded, ElementsAre(std::pair(Field::BodilyFormParam, 3), std::pair(Field::HeadImage, 0),
                                      std::pair(Field::PrimaryData, 2)));
}
