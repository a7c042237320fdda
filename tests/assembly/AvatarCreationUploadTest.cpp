/*
 * Uploads the main avatar as a new one to a test server and compares what the server received,
 * what was cached under the new id and what the document in memory holds. Commands go through the
 * host, and frames are run until an answer turns up; faults set for "avatar/main" make a request
 * stall or fail. Whether an upload took effect is read from the last login data, the main avatar's
 * id, the document's local-temporary flag and the uploading flag of the dirty members. One fixture
 * marks a loaded avatar as local, the other runs the creation from photographs first. The dirty
 * members are static state, so both fixtures reset them when they are destroyed.
 */
#include "content/assets/AssetManager.h"
#include "core/AppConfig.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/TextureSaver.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/DetectedFaceShapeDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "io/Utility.h"
#include "net/schema/ECDef.h"
#include "net/schema/ErrorCode.h"
#include "states/MedicalBeautyState.h"
#include "states/StoredFields.h"
#include "tessil/api/wardrobe.h"
#include "tests/assembly/AvatarCreationTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECUser.h"

#include <bit>
#include <map>

namespace {

namespace fs = std::filesystem;
namespace qn = com::corvantad::qn;
using qn::ErrorCode;
using testing::ElementsAre;
using testing::IsEmpty;

/// The create bodies that `server` has had.
std::vector<qn::RequireCreateAvatar> CreatesOn(const test::TestServer& server) {
    // The message id in the header picks out the create requests, so other messages sent to the
    // same path do not disturb the counts the tests make. The bodies stay in the order in which
    // the server lists its requests.
    std::vector<qn::RequireCreateAvatar> bodies;
    for (const server::Request& request : server.Requests("avatar/main")) {
        if (request.Header("x-message-id") == "20000")
            bodies.push_back(
                qn::RequireCreateAvatar::ParsePartialFrom(Bytes(request.body.begin(), request.body.end())));
    }
    return bodies;
}

/// The byte fields of an avatar record, by server field id.
std::map<int, Bytes> ByteFields(const qn::AvatarData& record) {
    // The values are copied, so the map does not depend on the record's lifetime. If a key came
    // twice, the later pair would replace the earlier one.
    std::map<int, Bytes> fields;
    for (int i = 0; i < record.BPairCount(); ++i) {
        const auto value = record.GetBPair(i).Value();
        fields[record.GetBPair(i).Key()] = Bytes(value.begin(), value.end());
    }
    return fields;
}

/// Every file that the upload of `made` kept under the new id `id`, and nothing else, holds what `made` holds of that
/// field, as the create body `sent` carried it under the field's server id; the suit has no field of its own there.
/// What a build keeps beside the fields of what the garments hide.
bool IsKeptMask(const fs::path& file) {
    return file.extension() == ".drawn" || file.extension() == ".visible";
}

/// The masks kept in `folder`, each with when it was written.
std::map<std::string, fs::file_time_type> KeptMasks(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> masks;
    // With the error code, a folder that is not there gives an empty map instead of an exception.
    // The creation test needs this, as it polls the draft's folder before the build has written to
    // it.
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) {
        // The write time is kept so that a mask that was baked again under the same name can be
        // told from one that was left alone.
        if (IsKeptMask(entry.path()))
            masks[entry.path().filename().string()] = entry.last_write_time();
    }
    return masks;
}

// Serialises the entities of `made` again and holds the result against both the cached files and
// the create body. An entity that `made` lacks is skipped and its file is not expected either, so
// a file left for it fails the final comparison. A failed ASSERT returns from this helper alone;
// the calling test runs on.
void ExpectKeptAsMade(AvatarData& made, const std::string& id, const qn::RequireCreateAvatar& sent) {
    const struct {
        const char* file;
        // The server's id of the field in the create body. A negative id, as the suit has, means
        // that just the cached file is compared.
        int field;
        // Null where the document has no such entity.
        Ref<AIO::DataChunk> bytes;
    } fields[] = {
        {"primaryData.obj", 0,
         SdkApp::PortableBytes(made.primaryData(), "CreateAvatarState.CreateServerAvatar.primaryData")},
        {"headMeshData.obj", 3, made.headMeshData() ? SdkApp::PortableBytes(made.headMeshData()) : nullptr},
        {"eyelashMeshData.obj", 158, made.eyelashMeshData() ? SdkApp::PortableBytes(made.eyelashMeshData()) : nullptr},
        {"detectedFaceShape.obj", 205,
         made.detectedShapeDataEntity() ? SdkApp::PortableBytes(made.detectedShapeDataEntity()) : nullptr},
        {"headTexOriginal.jpg", 5,
         AModules::TextureSaver::SyncSaveToDataChunk(made.GetTexture(AvatarData::TextureIndex::HeadOriginalTex), false,
                                                     AIO::ResourcePlatform::Any)},
        {"clothesSuit.obj", -1,
         ABase::Utility::WriteToDataChunk(*made.clothesSuitInstance()->dataEntity(), AssetManager::resourcePlatform(),
                                          ABase::Utility::EncryptMethod::None,
                                          std::endian::native == std::endian::little)},
    };
    const fs::path cache = AssetManager::persistDir() + "roles/demo/" + id;
    std::vector<std::string> expected, kept;
    for (const auto& entry : fs::directory_iterator(cache)) {
        // Masks come from a build and not from a field of the document, so they would upset the
        // comparison of names below.
        if (!IsKeptMask(entry.path()))
            kept.push_back(entry.path().filename().string());
    }
    const std::map<int, Bytes> carried = ByteFields(sent.AvatarData());
    for (const auto& [file, field, bytes] : fields) {
        if (!bytes)
            continue;
        SCOPED_TRACE(file);
        expected.emplace_back(file);
        const std::string onDisk = test::ReadFile(cache / file);
        // From here to the end of the loop body `made` names the expected bytes and hides the
        // document of the same name.
        const Bytes made = bytes->ToBytes();
        // Without this, an entity that serialised to nothing would match an empty file and prove
        // nothing.
        ASSERT_FALSE(made.empty());
        // Comparing inside EXPECT_TRUE keeps a failure message down to the two sizes instead of
        // printing whole meshes and images.
        EXPECT_TRUE(Bytes(onDisk.begin(), onDisk.end()) == made) << onDisk.size() << " bytes kept of " << made.size();
        if (field >= 0) {
            ASSERT_TRUE(carried.contains(field));
            EXPECT_TRUE(carried.at(field) == made) << carried.at(field).size() << " bytes sent of " << made.size();
        }
    }
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::ranges::sort(expected);
    std::ranges::sort(kept);
    EXPECT_EQ(kept, expected);
}

/// The main avatar uploaded as a new one, over a copy of the sample's server data. The avatar loaded from the sample
/// stands in for a created one: the upload takes whatever document the main avatar shows.
class AvatarCreationUploadTest : public ShownAvatarTest {
protected:
    AvatarCreationUploadTest() : ShownAvatarTest(true) {}
    // The dirty members and the creation settings are static and outlive the fixture. Left as they
    // are, a stalled upload's flag or a test's callback URL would reach the next test.
    ~AvatarCreationUploadTest() override {
        AvatarData::dirtyMembers().Reset();
        AppConfig::setCreateAvatarSettings({});
    }

    void SetUp() override {
        ShownAvatarTest::SetUp();
        // Marks the loaded avatar as one that is still to be stored. The tests read the flag back:
        // it is cleared by an upload that succeeds and stays set after one that is refused or
        // fails.
        document().setIsLocalTemporary(true);
    }

    std::vector<qn::RequireCreateAvatar> Creates() const { return CreatesOn(*server); }

    /// The avatars of the role's field cache. The create request makes a "tmp" folder beside them, which it never uses.
    static std::vector<std::string> CachedAvatars() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(AssetManager::persistDir() + "roles/demo")) {
            if (entry.path().filename() != "tmp")
                names.push_back(entry.path().filename().string());
        }
        std::ranges::sort(names);
        return names;
    }

    /// Queues the command without waiting; Reply gives its answer once there is one.
    void QueueCreate(int instanceId) { host.Queue("CreateAvatarState", "ServerCreateAvatar", instanceId); }
    // Searches everything sent so far and returns the first answer with this instance id, or
    // nothing while there is none. Uploads that overlap therefore need different ids, such as 101
    // and 102.
    std::optional<Json> Reply(int instanceId) const {
        for (const Json& envelope : host.sent) {
            if (envelope["instanceId"] == instanceId)
                return envelope["body"];
        }
        return std::nullopt;
    }

    static Json Answer(int errorCode, const std::string& avatarId) {
        return {{"errorCode", errorCode}, {"avatarId", avatarId}};
    }
};

TEST_F(AvatarCreationUploadTest, TheNewAvatarIsStoredCachedAndBecomesTheLoginsAndTheMainAvatar) {
    AppConfig::setCreateAvatarSettings({"https://example.test/created", "campaign-7"});
    // The copied sample already has avatars in this folder, so the test expects the old list plus
    // one name instead of a fixed list.
    const std::vector<std::string> cachedBefore = CachedAvatars();

    // The extParam in this command is a decoy: the create body must carry "campaign-7" from the
    // settings above.
    const Json reply = Ask("CreateAvatarState", "ServerCreateAvatar", {{"extParam", "not read"}});
    ASSERT_EQ(reply["errorCode"], 0);
    const std::string id = reply["avatarId"];
    ASSERT_FALSE(id.empty());
    EXPECT_NE(id, "avatar-1");

    const std::vector<qn::RequireCreateAvatar> creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].RoleId(), "demo");
    EXPECT_EQ(creates[0].CreateAvatarSeverCallBackUrl(), "https://example.test/created");
    EXPECT_EQ(creates[0].ExtParam(), "campaign-7");
    EXPECT_TRUE(fs::exists(serverData() / "avatars" / (id + ".pb")));

    ExpectKeptAsMade(document(), id, creates[0]);
    std::vector<std::string> cachedAfter = cachedBefore;
    cachedAfter.push_back(id);
    std::ranges::sort(cachedAfter);
    EXPECT_EQ(CachedAvatars(), cachedAfter);

    EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, id);
    EXPECT_EQ(ECUser::lastLoginData().roleId, "demo");
    EXPECT_EQ(avatar->avatarId(), id);
    EXPECT_EQ(document().avatarId(), id);
    // The same avatar object is now found under the new id, so the upload renames the avatar on
    // show and does not replace it.
    EXPECT_EQ(ECAvatarManager::GetAvatar(id), avatar);
    EXPECT_FALSE(document().isLocalTemporary());
    EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());
}

TEST_F(AvatarCreationUploadTest, ASecondUploadWhileOneRunsIsRefusedAtOnceAndChangesNothing) {
    // Holds back the answer to one request. The server still records that request, which is how
    // the test knows that the first upload is under way.
    server->Fail(server::Fault::Stall(), 1, "avatar/main");
    QueueCreate(101);
    ASSERT_TRUE(FramesUntil([&] { return Creates().size() == 1; }));

    QueueCreate(102);
    // A single frame has to be enough for the refusal, since it must not wait for the stalled
    // upload.
    Frame();
    EXPECT_EQ(Reply(102), Answer(9, ""));
    EXPECT_FALSE(Reply(101));
    EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, "avatar-1");
    EXPECT_EQ(avatar->avatarId(), "avatar-1");
    EXPECT_TRUE(document().isLocalTemporary());
    EXPECT_TRUE(AvatarData::dirtyMembers().isUploading());

    server->ReleaseStalled();
    ASSERT_TRUE(FramesUntil([&] { return Reply(101).has_value(); }));
    EXPECT_EQ((*Reply(101))["errorCode"], 0);
    // Still one create request: the refused command did not reach the server, not even after the
    // first had ended.
    EXPECT_EQ(Creates().size(), 1u);
    EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, (*Reply(101))["avatarId"]);
}

TEST_F(AvatarCreationUploadTest, AnUploadWhoseAvatarIsUnloadedMeanwhileStillEndsWithItsNewId) {
    server->Fail(server::Fault::Stall(), 1, "avatar/main");
    QueueCreate(101);
    ASSERT_TRUE(FramesUntil([&] { return Creates().size() == 1; }));
    // Unloads the main avatar while its create request is held back, so the upload has to finish
    // from what it has already packed.
    ECAvatarManager::RemoveAvatar("");
    avatar = nullptr;

    server->ReleaseStalled();
    ASSERT_TRUE(FramesUntil([&] { return Reply(101).has_value(); }));
    EXPECT_EQ((*Reply(101))["errorCode"], 0);
    const std::string id = (*Reply(101))["avatarId"];
    EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, id);
    // The main avatar made since then has nothing to do with the upload.
    EXPECT_EQ(ECAvatarManager::mainAvatar()->avatarId(), "");
    // The cache is written under the new id although the avatar it came from is no longer loaded.
    EXPECT_TRUE(fs::exists(AssetManager::persistDir() + "roles/demo/" + id + "/primaryData.obj"));
}

TEST_F(AvatarCreationUploadTest, AFailedUploadLeavesTheAvatarLocalAndTheNextOneKeepsItAll) {
    const std::vector<std::string> cachedBefore = CachedAvatars();
    const struct {
        const char* name;
        server::Fault fault;
    } failures[] = {
        {"an unreadable answer", server::Fault::Garble()},
        {"a refusal", server::Fault::ErrorCode(3)},
        {"an id that cannot name a folder", test::TestServer::CreateAnswer("../x")},
    };
    for (const auto& [name, fault] : failures) {
        SCOPED_TRACE(name);
        // The fault is for one request, so each round uses up its own and the upload after the
        // loop meets none.
        server->Fail(fault, 1, "avatar/main");
        EXPECT_EQ(Ask("CreateAvatarState", "ServerCreateAvatar"), Answer(9, ""));
        EXPECT_EQ(CachedAvatars(), cachedBefore);
        // Joined to "roles/demo/", the id "../x" would lead to "roles/x", outside the role's
        // folder. The list of cached avatars would not show that, so the path is looked at by
        // itself.
        EXPECT_FALSE(fs::exists(AssetManager::persistDir() + "roles/x"));
        EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, "avatar-1");
        EXPECT_EQ(avatar->avatarId(), "avatar-1");
        EXPECT_TRUE(document().isLocalTemporary());
        EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());
    }

    // The failures have let go of what they packed, and the avatar is packed afresh.
    const Json reply = Ask("CreateAvatarState", "ServerCreateAvatar");
    ASSERT_EQ(reply["errorCode"], 0);
    const std::vector<qn::RequireCreateAvatar> creates = Creates();
    // The failed requests did reach the server: three failures and one success make four bodies,
    // and the last belongs to the success.
    ASSERT_EQ(creates.size(), std::size(failures) + 1);
    ExpectKeptAsMade(document(), reply["avatarId"], creates.back());
    EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, reply["avatarId"]);
}

TEST_F(AvatarCreationUploadTest, WithoutAMainAvatarDocumentNothingIsSent) {
    ECAvatarManager::RemoveAvatar("");
    EXPECT_EQ(Ask("CreateAvatarState", "ServerCreateAvatar"), Answer(9, ""));
    EXPECT_THAT(Creates(), IsEmpty());
    // An uploading flag left set here would have every later upload refused.
    EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());
}

TEST_F(AvatarCreationUploadTest, SavingAFaceThatIsStillLocalCreatesTheAvatarInsteadOfUpdatingIt) {
    const auto state = OpenInFront<SdkApp::MedicalBeautyState>();
    ASSERT_TRUE(state);
    std::vector<ErrorCode> codes;
    // The callback holds a reference to `codes`, so the vector has to outlive the save. It
    // collects codes instead of storing one, which lets a second call show.
    state->SaveToServer([&codes](ErrorCode code) { codes.push_back(code); }, "", "https://example.test/saved", "x");
    ASSERT_TRUE(FramesUntil([&] { return !codes.empty(); }));
    // Gives a repeated callback or a late request time to appear before the counts are checked.
    Frames(3);
    EXPECT_THAT(codes, ElementsAre(ErrorCode::OK));
    EXPECT_THAT(Uploads(), IsEmpty());
    const std::vector<qn::RequireCreateAvatar> creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    // The URL and the extra parameter are those handed to SaveToServer, not the ones from the
    // creation settings.
    EXPECT_EQ(creates[0].CreateAvatarSeverCallBackUrl(), "https://example.test/saved");
    EXPECT_EQ(creates[0].ExtParam(), "x");
    EXPECT_NE(ECUser::lastLoginData().lastAvatarId, "avatar-1");
    EXPECT_FALSE(document().isLocalTemporary());
}

/// An avatar made from the stand-in photographs, over a copy of the sample's server data.
class CreatedAvatarUploadTest : public AvatarCreationTest {
protected:
    CreatedAvatarUploadTest() : AvatarCreationTest(true) {}
    ~CreatedAvatarUploadTest() override { AvatarData::dirtyMembers().Reset(); }
};

TEST_F(CreatedAvatarUploadTest, OnlyTheMadeAvatarIsCreatedOnceWithEverythingItWasMadeWith) {
    // The creation starts over "avatar-1", whose document the hidden main avatar shows until the new one is built.
    ASSERT_EQ(Ask("AvatarManager", "LoadAndBuildMainAvatar")["resultCode"], 0);
    SetPhotos("front.png", "side.png");
    Ask("CreateAvatarState", "Enter");
    const Json refused = {{"errorCode", 9}, {"avatarId", ""}};
    // While the generation runs, the main avatar still shows the document of "avatar-1". Uploading
    // now would store that one as the new avatar, so the command is refused and the server sees no
    // create request.
    EXPECT_EQ(Ask("CreateAvatarState", "ServerCreateAvatar"), refused);
    ASSERT_TRUE(FramesUntilOutcome());
    ASSERT_THAT(Outcomes(), ElementsAre(Created()));
    EXPECT_THAT(CreatesOn(*server), IsEmpty());
    EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, "avatar-1");

    const Ref<AvatarData> made = ECAvatarManager::mainAvatar()->avatarData();
    ASSERT_TRUE(made && made->isLocalTemporary());
    // ExpectKeptAsMade passes over entities that are null, so their presence is required here;
    // otherwise it could succeed without having compared them.
    ASSERT_TRUE(made->headMeshData() && made->eyelashMeshData() && made->detectedShapeDataEntity());
    // The build keeps the born suit's masks under the draft's ids.
    const fs::path draft = AssetManager::persistDir() + "roles/r0/a0";
    // Waits for both the end of the baking and the first file, so that the number of masks taken
    // below is not that of a half-finished build.
    ASSERT_TRUE(
        FramesUntil([&] { return AModules_SkinMaskTexGenerator_IsBegunFinished() && !KeptMasks(draft).empty(); }));
    const std::size_t draftMasks = KeptMasks(draft).size();
    const Json reply = Ask("CreateAvatarState", "ServerCreateAvatar");
    ASSERT_EQ(reply["errorCode"], 0);
    const std::string id = reply["avatarId"];
    std::vector<qn::RequireCreateAvatar> creates = CreatesOn(*server);
    ASSERT_EQ(creates.size(), 1u);
    ExpectKeptAsMade(*made, id, creates[0]);
    // The server stores what it was sent, but for the fields without bytes.
    const std::string stored = test::ReadFile(serverData() / "avatars" / (id + ".pb"));
    const std::map<int, Bytes> storedFields =
        ByteFields(qn::AvatarData::ParseFrom(Bytes(stored.begin(), stored.end())));
    for (const auto& [field, bytes] : ByteFields(creates[0].AvatarData())) {
        if (!bytes.empty()) {
            EXPECT_TRUE(storedFields.contains(field) && storedFields.at(field) == bytes) << field;
        }
    }

    // Created once: the avatar is the server's now.
    EXPECT_EQ(Ask("CreateAvatarState", "ServerCreateAvatar"), refused);
    // The count is unchanged, so the second command was refused before anything was sent.
    EXPECT_EQ(CreatesOn(*server).size(), 1u);
    EXPECT_EQ(ECAvatarManager::mainAvatar()->avatarId(), id);

    // The masks went with the avatar, and nothing is left under the draft's ids.
    const fs::path cache = AssetManager::persistDir() + "roles/demo/" + id;
    const std::map<std::string, fs::file_time_type> masks = KeptMasks(cache);
    EXPECT_EQ(masks.size(), draftMasks);
    EXPECT_FALSE(fs::exists(AssetManager::persistDir() + "roles/r0"));
    // They still fit it: loaded afresh, it reads them and bakes none of them again. It keeps its own textures beside.
    ECAvatarManager::RemoveAvatar("");
    // The counter runs on through the process, so its value before the load is what the later one
    // is measured against.
    const std::uint64_t read = AModules_SkinMaskTexGenerator_GetKeptFilesRead();
    ASSERT_EQ(Ask("AvatarManager", "LoadAndBuildMainAvatar")["resultCode"], 0);
    ASSERT_TRUE(FramesUntil([] { return AModules_SkinMaskTexGenerator_IsBegunFinished(); }));
    // Leaves time for a late bake to write its files, which would change the times compared below.
    Frames(5);
    EXPECT_EQ(ECAvatarManager::mainAvatar()->avatarId(), id);
    EXPECT_GT(AModules_SkinMaskTexGenerator_GetKeptFilesRead(), read);
    const std::map<std::string, fs::file_time_type> reloaded = KeptMasks(cache);
    // Goes through the earlier masks by name and does not compare the two maps whole, because the
    // reload may add files of its own. An equal write time shows that the file was not written
    // again.
    for (const auto& [name, written] : masks)
        EXPECT_TRUE(reloaded.contains(name) && reloaded.at(name) == written) << name;
    EXPECT_FALSE(fs::exists(AssetManager::persistDir() + "roles/r0"));
}

} // namespace
