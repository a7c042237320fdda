#include "content/assets/AssetManager.h"
#include "core/AppConfig.h"
#include "document/AvatarDataDirtyMember.h"
#include "net/schema/ECDef.h"
#include "net/schema/ErrorCode.h"
#include "states/MedicalBeautyState.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECUser.h"

namespace {

namespace fs = std::filesystem;
namespace qn = com::corvantad::qn;
using qn::ErrorCode;
using testing::ElementsAre;
using testing::IsEmpty;

/// The main avatar uploaded as a new one, over a copy of the sample's server data. The avatar loaded from the sample
/// stands in for a created one: the upload takes whatever document the main avatar shows.
class AvatarCreationUploadTest : public ShownAvatarTest {
protected:
    AvatarCreationUploadTest() : ShownAvatarTest(true) {}
    ~AvatarCreationUploadTest() override {
        AvatarData::dirtyMembers().Reset();
        AppConfig::setCreateAvatarSettings({});
    }

    void SetUp() override {
        ShownAvatarTest::SetUp();
        document().setIsLocalTemporary(true);
    }

    /// The create bodies that the server has had.
    std::vector<qn::RequireCreateAvatar> Creates() const {
        std::vector<qn::RequireCreateAvatar> bodies;
        for (const server::Request& request : server->Requests("avatar/main")) {
            if (request.Header("x-message-id") == "20000")
                bodies.push_back(
                    qn::RequireCreateAvatar::ParsePartialFrom(Bytes(request.body.begin(), request.body.end())));
        }
        return bodies;
    }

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
    const std::vector<std::string> cachedBefore = CachedAvatars();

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

    const fs::path cache = AssetManager::persistDir() + "roles/demo/" + id;
    for (const char* file : {"primaryData.obj", "headTexOriginal.jpg", "clothesSuit.obj"})
        EXPECT_TRUE(fs::exists(cache / file)) << file;
    std::vector<std::string> cachedAfter = cachedBefore;
    cachedAfter.push_back(id);
    std::ranges::sort(cachedAfter);
    EXPECT_EQ(CachedAvatars(), cachedAfter);

    EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, id);
    EXPECT_EQ(ECUser::lastLoginData().roleId, "demo");
    EXPECT_EQ(avatar->avatarId(), id);
    EXPECT_EQ(document().avatarId(), id);
    EXPECT_EQ(ECAvatarManager::GetAvatar(id), avatar);
    EXPECT_FALSE(document().isLocalTemporary());
    EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());
}

TEST_F(AvatarCreationUploadTest, ASecondUploadWhileOneRunsIsRefusedAtOnceAndChangesNothing) {
    server->Fail(server::Fault::Stall(), 1, "avatar/main");
    QueueCreate(101);
    ASSERT_TRUE(FramesUntil([&] { return Creates().size() == 1; }));

    QueueCreate(102);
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
    EXPECT_EQ(Creates().size(), 1u);
    EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, (*Reply(101))["avatarId"]);
}

TEST_F(AvatarCreationUploadTest, AnUploadWhoseAvatarIsUnloadedMeanwhileStillEndsWithItsNewId) {
    server->Fail(server::Fault::Stall(), 1, "avatar/main");
    QueueCreate(101);
    ASSERT_TRUE(FramesUntil([&] { return Creates().size() == 1; }));
    ECAvatarManager::RemoveAvatar("");
    avatar = nullptr;

    server->ReleaseStalled();
    ASSERT_TRUE(FramesUntil([&] { return Reply(101).has_value(); }));
    EXPECT_EQ((*Reply(101))["errorCode"], 0);
    const std::string id = (*Reply(101))["avatarId"];
    EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, id);
    // The main avatar made since then has nothing to do with the upload.
    EXPECT_EQ(ECAvatarManager::mainAvatar()->avatarId(), "");
    EXPECT_TRUE(fs::exists(AssetManager::persistDir() + "roles/demo/" + id + "/primaryData.obj"));
}

TEST_F(AvatarCreationUploadTest, AnUnreadableAnswerFailsAndTheAvatarStaysLocal) {
    const std::vector<std::string> cachedBefore = CachedAvatars();
    server->Fail(server::Fault::Garble(), 1, "avatar/main");

    EXPECT_EQ(Ask("CreateAvatarState", "ServerCreateAvatar"), Answer(9, ""));
    EXPECT_EQ(CachedAvatars(), cachedBefore);
    EXPECT_EQ(ECUser::lastLoginData().lastAvatarId, "avatar-1");
    EXPECT_EQ(avatar->avatarId(), "avatar-1");
    EXPECT_TRUE(document().isLocalTemporary());
    EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());
}

TEST_F(AvatarCreationUploadTest, WithoutAMainAvatarDocumentNothingIsSent) {
    ECAvatarManager::RemoveAvatar("");
    EXPECT_EQ(Ask("CreateAvatarState", "ServerCreateAvatar"), Answer(9, ""));
    EXPECT_THAT(Creates(), IsEmpty());
    EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());
}

TEST_F(AvatarCreationUploadTest, SavingAFaceThatIsStillLocalCreatesTheAvatarInsteadOfUpdatingIt) {
    const auto state = OpenInFront<SdkApp::MedicalBeautyState>();
    ASSERT_TRUE(state);
    std::vector<ErrorCode> codes;
    state->SaveToServer([&codes](ErrorCode code) { codes.push_back(code); }, "", "https://example.test/saved", "x");
    ASSERT_TRUE(FramesUntil([&] { return !codes.empty(); }));
    Frames(3);
    EXPECT_THAT(codes, ElementsAre(ErrorCode::OK));
    EXPECT_THAT(Uploads(), IsEmpty());
    const std::vector<qn::RequireCreateAvatar> creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].CreateAvatarSeverCallBackUrl(), "https://example.test/saved");
    EXPECT_EQ(creates[0].ExtParam(), "x");
    EXPECT_NE(ECUser::lastLoginData().lastAvatarId, "avatar-1");
    EXPECT_FALSE(document().isLocalTemporary());
}

} // namespace
