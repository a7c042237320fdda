/*
 * Checks what a save or a delete in the face shape state leaves on the server, in the local cache
 * and in the document. The fixture works against a test server with its own data folder; Upload,
 * Save and Delete send one request, run frames until it answers and return every code received.
 * Tests then compare the request bodies, the stored records and the cache files. Changes travel
 * through one shared set of dirty members, which allows a single upload at a time, so the fixture
 * resets it after each test. Some tests stall the server, shut down midway or restart everything.
 */
#include "app/GameInit.h"
#include "content/assets/AssetManager.h"
#include "core/AsyncResultBox.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/IDParameterTable.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "io/ASerialization.h"
#include "net/schema/ECDef.h"
#include "shaping/AvatarFaceShape.h"
#include "states/MedicalBeautyState.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "tests/net/Protoc.h"
#include "ui/WindowManager.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECHelper.h"

namespace {

namespace fs = std::filesystem;
namespace qn = com::corvantad::qn;
using qn::ErrorCode;
using SdkApp::MedicalBeautyState;
using Slot = AModules::AvatarFaceShape::BlendShapeParam;
using testing::ElementsAre;

constexpr Slot kChin = Slot::XiaBa_C_40;

Bytes BytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// A missing head reads as an empty list, so comparing it with a real one fails the test instead of
// crashing it.
std::vector<Vec3> Vertices(const Ref<ADE::MeshDiffDataEntity>& head) {
    return head ? head->GetVertidces(true).vector() : std::vector<Vec3>();
}

/// The files of a folder, by name.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // A folder that does not exist gives an empty map, the same as an empty folder. A test that
    // compares two readings should first make sure that the earlier one found something.
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = test::ReadFile(entry.path());
    }
    return files;
}

/// The bytes of one field of a record.
std::string Field(const qn::AvatarData& record, int key) {
    // The first pair with the key wins. A key that is not there gives the same empty string as an
    // empty value, so check for emptiness where the difference matters.
    for (int i = 0; i < record.BPairCount(); ++i) {
        if (record.GetBPair(i).Key() == key) {
            const auto value = record.GetBPair(i).Value();
            return {value.begin(), value.end()};
        }
    }
    return {};
}

/// The main avatar's changes as the server gets them, over a copy of the sample's server data.
class FaceShapeSaveTest : public ShownAvatarTest {
protected:
    FaceShapeSaveTest() : ShownAvatarTest(true) {}
    // The dirty members are reached through a static function and outlive the test. Left as they
    // are, one test's unsaved changes would go out with the next test's upload.
    ~FaceShapeSaveTest() override { AvatarData::dirtyMembers().Reset(); }

    std::shared_ptr<MedicalBeautyState> Open() {
        WindowManager::instance().OpenWindow(MedicalBeautyState::kName, true, {}, true);
        return WindowManager::instance().forgroundMainWindowAs<MedicalBeautyState>();
    }

    ADE::IDParameterTable& table() { return *document().primaryData()->faceShapeParamters(); }

    // Each avatar has a folder of its own under the role's, named by its id. The tests rely on
    // this to tell whose files a save has touched.
    static fs::path cacheOf(const std::string& avatarId) {
        return AssetManager::persistDir() + "roles/demo/" + avatarId;
    }
    std::string StoredFile(const std::string& avatarId) const {
        return test::ReadFile(serverData() / "avatars" / (avatarId + ".pb"));
    }
    qn::AvatarData Stored(const std::string& avatarId) const {
        return qn::AvatarData::ParseFrom(BytesOf(StoredFile(avatarId)));
    }

    /// Runs frames until the answer, which comes once.
    struct Answers {
        // Keeps every code, not just the last, so that a request answering twice is caught. The
        // callback holds this object's address, so the object must stay alive for as long as an
        // answer may come.
        std::vector<ErrorCode> codes;
        std::function<void(ErrorCode)> callback() {
            return [this](ErrorCode code) { codes.push_back(code); };
        }
    };
    std::vector<ErrorCode> Upload() {
        Answers answers;
        ECHelper::CheckAndUploadMainAvatarDataToServer(Box(), answers.callback(), "");
        EXPECT_TRUE(FramesUntil([&] { return !answers.codes.empty(); }));
        // The first answer ends the wait; these frames leave room for a second one. If no answer
        // comes at all, the list returned is empty, which also fails the callers' ElementsAre
        // checks.
        Frames(3);
        return answers.codes;
    }
    std::vector<ErrorCode> Save(MedicalBeautyState& state) {
        Answers answers;
        state.SaveToServer(answers.callback(), "", "", "");
        EXPECT_TRUE(FramesUntil([&] { return !answers.codes.empty(); }));
        Frames(3);
        return answers.codes;
    }
    std::vector<ErrorCode> Delete(MedicalBeautyState& state, const std::string& avatarId) {
        Answers answers;
        state.DeleteAvatar(answers.callback(), "ignored", avatarId, "", "");
        EXPECT_TRUE(FramesUntil([&] { return !answers.codes.empty(); }));
        Frames(3);
        return answers.codes;
    }

    static ResultBoxPtr Box() {
        return std::make_shared<AAsyncRequest::AsyncResultBox>(
            AAsyncRequest::AsyncResultBox::ErrorActionType::CustomCallback);
    }

    // The initialiser runs when the fixture is built, after the base's constructor. The reference
    // is to a trait owned elsewhere, through which tests read and mark the hair slot.
    const AvatarClothesSuitSlotTrait& hairSlot = *AvatarClothesSuitSlotTraits::GetTraitByCategory(
        AvatarModelCategory::Ornament, AvatarModelSubCategory_Ornament::Hair);
};

// One worn slot is marked dirty, so the body may carry that slot's fields and nothing else: byte
// fields 15, 16 and 17, and string field 13 with the id of the hair. Face data showing up here
// would mean that unchanged parts are sent too.
TEST_F(FaceShapeSaveTest, ASuitOnlyChangeSendsItsSlotAloneWhileASecondUploadIsRefusedAtOnceAndThenNothingIsLeft) {
    const Ref<ADE::AvatarClothesSuitInstanceDataEntity> stored = document().clothesSuitInstance()->dataEntity();
    hairSlot.SetEntitySlotDirty(*stored, true);
    ASSERT_TRUE(ECHelper::isMainAvatarDataDirty());
    const std::string wornHair = hairSlot.GetEntityItem(*stored)->id;
    // Removed beforehand, so that finding the file again later proves that this upload wrote it.
    fs::remove(cacheOf("avatar-1") / "clothesSuit.obj");

    // Holds back the answer to the first upload, so that it is still under way when the second one
    // is tried.
    server->Fail(server::Fault::Stall(), 1, "avatar/main");
    Answers first;
    ECHelper::CheckAndUploadMainAvatarDataToServer(Box(), first.callback(), "");
    // The refused upload must answer by itself while the first is still waiting. That exactly one
    // body reaches the server afterwards shows that it was turned away before sending.
    EXPECT_THAT(Upload(), ElementsAre(ErrorCode::NetError));
    ASSERT_TRUE(FramesUntil([&] { return Uploads().size() == 1; }));
    EXPECT_TRUE(first.codes.empty());
    server->ReleaseStalled();
    ASSERT_TRUE(FramesUntil([&] { return !first.codes.empty(); }));
    EXPECT_THAT(first.codes, ElementsAre(ErrorCode::OK));

    const qn::RequireUpdateAvatar body = Uploads().front();
    EXPECT_EQ(body.AvatarId(), "avatar-1");
    // A set puts the keys in order, so the check does not depend on the order of the pairs in the
    // body.
    std::set<int> keys;
    for (int i = 0; i < body.AvatarData().BPairCount(); ++i)
        keys.insert(body.AvatarData().GetBPair(i).Key());
    EXPECT_THAT(keys, ElementsAre(15, 16, 17));
    ASSERT_EQ(body.AvatarData().SPairCount(), 1);
    EXPECT_EQ(body.AvatarData().GetSPair(0).Key(), 13);
    EXPECT_EQ(body.AvatarData().GetSPair(0).Value(), wornHair);

    EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());
    ASSERT_TRUE(FramesUntil([&] { return fs::exists(cacheOf("avatar-1") / "clothesSuit.obj"); }));

    EXPECT_FALSE(ECHelper::isMainAvatarDataDirty());
    // With nothing dirty, an upload answers OK without sending; the count of bodies stays at 1.
    EXPECT_THAT(Upload(), ElementsAre(ErrorCode::OK));
    EXPECT_EQ(Uploads().size(), 1);
}

TEST_F(FaceShapeSaveTest, ASavedEditIsWhatLoadsAfterTheModuleAndTheServerStartAgain) {
    auto state = Open();
    ASSERT_TRUE(state && state->isBuilt());
    // Puts the head as first built into the document, to have vertices from before the edit to
    // compare with.
    state->StoreWorkingHeadInDocument();
    const std::vector<Vec3> unedited = Vertices(document().cachedHeadMeshData());
    const std::string generatedHead = Field(Stored("avatar-1"), 3);
    ASSERT_FALSE(generatedHead.empty());
    // Without a rebuild: the save makes the head agree with the table.
    AModules::AvatarFaceShape::SetSliderValue(table(), kChin, 0.5f);

    EXPECT_THAT(Save(*state), ElementsAre(ErrorCode::OK));
    EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());

    const qn::AvatarData record = Stored("avatar-1");
    // Field 3 holds the generated head, which an edit must leave byte for byte as it was. The
    // edited shape goes into field 206 instead, and the slider values into field 0.
    EXPECT_EQ(Field(record, 3), generatedHead);
    const auto primary = AIO::ASerialization::LoadFromBytes<ADE::AvatarPrimaryDataEntity>(BytesOf(Field(record, 0)));
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(*primary->faceShapeParamters(), kChin), 0.5f);
    const auto savedHead = AIO::ASerialization::LoadFromBytes<ADE::MeshDiffDataEntity>(BytesOf(Field(record, 206)));
    const std::vector<Vec3> saved = Vertices(savedHead);
    ASSERT_EQ(saved.size(), unedited.size());
    // Compared whole, as their printed forms would fill pages.
    EXPECT_TRUE(saved != unedited);
    EXPECT_TRUE(saved == Vertices(document().cachedHeadMeshData()));
    // Has protoc decode the stored file as well, so the record is proved readable by more than the
    // code that wrote it.
    const std::string text = test::Protoc("--decode=com.corvantad.qn.AvatarData", StoredFile("avatar-1"));
    EXPECT_THAT(text, testing::HasSubstr("bPair {\n  key: 0\n  value: \""));
    EXPECT_THAT(text, testing::HasSubstr("bPair {\n  key: 206\n  value: \""));
    // The cache is written some time after the server's answer, hence the wait. Both files must
    // hold the very bytes that the server stored.
    ASSERT_TRUE(FramesUntil([&] {
        return test::ReadFile(cacheOf("avatar-1") / "cachedHeadMeshData.obj") == Field(record, 206) &&
               test::ReadFile(cacheOf("avatar-1") / "primaryData.obj") == Field(record, 0);
    }));

    // Lets go of the state before the module it belongs to is taken down.
    state = nullptr;
    RestartModuleAndServer();
    // A failed ASSERT inside the helper does not end the test, so it is checked here before the
    // reloaded document is used.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), kChin), 0.5f);
    EXPECT_TRUE(Vertices(document().cachedHeadMeshData()) == saved);
    state = Open();
    ASSERT_TRUE(state && state->isBuilt());
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(*state->shapeParams(), kChin), 0.5f);
}

TEST_F(FaceShapeSaveTest, ASaveDuringAComparisonUploadsTheEditedFace) {
    const auto state = Open();
    state->SetBlendShapeParam(kChin, Slot::Invalid, 0.5f);
    state->SetEyelidTypeParam(2);
    state->StoreWorkingHeadInDocument();
    // Taken before the comparison starts, as from then on the drawn face is the one without edits.
    const std::vector<Vec3> edited = Vertices(document().cachedHeadMeshData());
    state->StartCompareAll();

    EXPECT_THAT(Save(*state), ElementsAre(ErrorCode::OK));
    ASSERT_EQ(Uploads().size(), 1);
    const qn::RequireUpdateAvatar body = Uploads().front();
    const auto primary =
        AIO::ASerialization::LoadFromBytes<ADE::AvatarPrimaryDataEntity>(BytesOf(Field(body.AvatarData(), 0)));
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(*primary->faceShapeParamters(), kChin), 0.5f);
    EXPECT_EQ(primary->faceShapeParamters()->GetByteParam(AModules::AvatarFaceShape::ParamKey_EyelidType), 2);
    const auto head =
        AIO::ASerialization::LoadFromBytes<ADE::MeshDiffDataEntity>(BytesOf(Field(body.AvatarData(), 206)));
    EXPECT_TRUE(Vertices(head) == edited);
    // The save ended the comparison, so its end has nothing left to put back.
    AModules::AvatarFaceShape::SetSliderValue(table(), kChin, -0.5f);
    state->EndCompareAll();
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(table(), kChin), -0.5f);
}

// After a reload the head comes from the saved mesh and no setter has run yet. The handle must
// already lie on the edited face: setting the value to the 1 it already has may move it by no more
// than half a pixel, and by 0.0001 in depth.
TEST_F(FaceShapeSaveTest, TheHandleOnArrivalAtAReloadedEditedFaceIsWhereSettingTheSameValueAgainPutsIt) {
    constexpr Slot kChinSide = Slot::XiaBa_R_20;
    auto state = Open();
    ASSERT_TRUE(state && state->isBuilt());
    state->SetBlendShapeParam(kChinSide, Slot::Invalid, 1);
    EXPECT_THAT(Save(*state), ElementsAre(ErrorCode::OK));
    state = nullptr;
    RestartModuleAndServer();
    ASSERT_FALSE(HasFatalFailure());

    engine::Screen::Resize(240, 320);
    state = Open();
    ASSERT_TRUE(state && state->isBuilt());
    bool arrived = false;
    state->EnterBlendShapeParamEditMode(kChinSide, [&] { arrived = true; });
    ASSERT_TRUE(FramesUntil([&] { return arrived; }));
    Vec2 screen;
    const Vec3 entered = state->GetBlendShapeParamScreenPosition(kChinSide, screen);
    // Taken before the value is set again, to show that the repeated edit leaves the mesh exactly
    // as it was and is not applied twice.
    const std::vector<Vec3> shown = Piece("Head")->sharedMesh()->vertices();
    state->SetBlendShapeParam(kChinSide, Slot::Invalid, 1);
    const Vec3 setAgain = state->GetBlendShapeParamScreenPosition(kChinSide, screen);
    EXPECT_NEAR(entered.x, setAgain.x, 0.5f);
    EXPECT_NEAR(entered.y, setAgain.y, 0.5f);
    EXPECT_NEAR(entered.z, setAgain.z, 1e-4f);
    EXPECT_TRUE(Piece("Head")->sharedMesh()->vertices() == shown) << "the same face before and after";
}

TEST_F(FaceShapeSaveTest, ASaveBesideAnotherAvatarNamesTheMainOneAndLeavesTheOtherAsItWas) {
    ASSERT_EQ(Ask("AvatarManager", "LoadOtherAvatar", {{"roleId", "demo"}, {"avatarId", "avatar-2"}})["resultCode"], 0);
    // Both the server's record and the whole cache folder of avatar-2 are noted before the save,
    // as either could be overwritten if the save took the wrong avatar's id.
    const std::string otherRecord = StoredFile("avatar-2");
    const auto otherCache = Files(cacheOf("avatar-2"));
    ASSERT_FALSE(otherCache.empty());
    const auto state = Open();
    AModules::AvatarFaceShape::SetSliderValue(table(), kChin, -0.5f);

    EXPECT_THAT(Save(*state), ElementsAre(ErrorCode::OK));
    ASSERT_EQ(Uploads().size(), 1);
    EXPECT_EQ(Uploads().front().AvatarId(), "avatar-1");
    const std::string saved = Field(Stored("avatar-1"), 0);
    // Waits until the save has reached the disk for avatar-1. Only then does an unchanged folder
    // for avatar-2 say anything.
    ASSERT_TRUE(FramesUntil([&] { return test::ReadFile(cacheOf("avatar-1") / "primaryData.obj") == saved; }));
    EXPECT_EQ(StoredFile("avatar-2"), otherRecord);
    EXPECT_EQ(Files(cacheOf("avatar-2")), otherCache);
}

TEST_F(FaceShapeSaveTest, ASaveCutOffByAShutdownAnswersAtMostOnceAndCachesNothing) {
    const auto state = Open();
    AModules::AvatarFaceShape::SetSliderValue(table(), kChin, 1);
    // Noted before the request goes out, so that anything the save writes afterwards shows up as a
    // difference.
    const auto cached = Files(cacheOf("avatar-1"));
    server->Fail(server::Fault::Stall(), 1, "avatar/main");
    Answers answers;
    state->SaveToServer(answers.callback(), "", "", "");
    ASSERT_TRUE(FramesUntil([&] { return Uploads().size() == 1; }));

    GameInit::instance()->Shutdown(true, true);
    // The server's answer comes only after the shutdown. It must not write the cache, leave the
    // upload marked as running or answer the caller a second time.
    server->ReleaseStalled();
    Frames(30);
    EXPECT_LE(answers.codes.size(), 1);
    EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());
    EXPECT_EQ(Files(cacheOf("avatar-1")), cached);
}

// The failure happens while the request's turn has come but nothing has been sent. The save must
// still answer once, free the upload flag and let the delete queued behind it run, and the chin
// edit must stay dirty so that the next save carries it.
TEST_F(FaceShapeSaveTest, ASaveWhoseBodyCannotBeBuiltAnswersOnceAndTheRequestsBehindItAndLaterSavesGoOn) {
    const auto state = Open();
    AModules::AvatarFaceShape::SetSliderValue(table(), kChin, 0.5f);
    // A field read from a file that shrinks before the body is built: its bytes can no longer be read.
    const test::TempFolder folder;
    const std::string file = folder.Write("eyelash.bin", "eyelash bytes");
    const auto& eyelash = AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::Eyelash);
    AvatarData::dirtyMembers().Add(eyelash, MakeRef<AIO::DataChunk>(file));
    // Cuts the 13 bytes written above to 2 while the chunk already refers to the file, so reading
    // it for the body fails.
    fs::resize_file(file, 2);

    Answers saved;
    Answers deleted;
    state->SaveToServer(saved.callback(), "", "", "");
    state->DeleteAvatar(deleted.callback(), "ignored", "avatar-2", "", "");
    ASSERT_TRUE(FramesUntil([&] { return !saved.codes.empty() && !deleted.codes.empty(); }));
    Frames(3);
    EXPECT_THAT(saved.codes, ElementsAre(ErrorCode::NetError));
    EXPECT_THAT(deleted.codes, ElementsAre(ErrorCode::OK));
    EXPECT_TRUE(Uploads().empty());
    EXPECT_FALSE(fs::exists(serverData() / "avatars/avatar-2.pb"));
    EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());
    // The request's own box, then the save's.
    EXPECT_THAT(host.BoxContents(), ElementsAre("MemoryError", "NetGeneralError"));
    EXPECT_EQ(host.SentOfType("CriticalErrorBox").front()["body"]["actionType"], 1);
    host.sent.clear();

    // Replaces the unreadable chunk under the same field, so that the next body can be built.
    AvatarData::dirtyMembers().Add(eyelash, nullptr);
    EXPECT_THAT(Save(*state), ElementsAre(ErrorCode::OK));
    ASSERT_EQ(Uploads().size(), 1);
    const auto primary =
        AIO::ASerialization::LoadFromBytes<ADE::AvatarPrimaryDataEntity>(BytesOf(Field(Stored("avatar-1"), 0)));
    EXPECT_FLOAT_EQ(AModules::AvatarFaceShape::GetSliderValue(*primary->faceShapeParamters(), kChin), 0.5f);
}

TEST_F(FaceShapeSaveTest, DeletingTheOtherAvatarKeepsTheMainOneAndTheServerForgetsIt) {
    ASSERT_EQ(Ask("AvatarManager", "LoadOtherAvatar", {{"roleId", "demo"}, {"avatarId", "avatar-2"}})["resultCode"], 0);
    const auto state = Open();

    EXPECT_THAT(Delete(*state, "avatar-2"), ElementsAre(ErrorCode::OK));
    EXPECT_EQ(ECAvatarManager::mainAvatar()->avatarId(), "avatar-1");
    EXPECT_FALSE(fs::exists(serverData() / "avatars/avatar-2.pb"));
    // Asking for the deleted avatar now fails, which shows that the server no longer knows it and
    // that no leftover copy is served in its place.
    EXPECT_EQ(Ask("AvatarManager", "LoadOtherAvatar", {{"roleId", "demo"}, {"avatarId", "avatar-2"}})["resultCode"],
              -1);

    EXPECT_THAT(Delete(*state, "avatar-9"), ElementsAre(ErrorCode::NetError));
    EXPECT_TRUE(fs::exists(serverData() / "avatars/avatar-1.pb"));
}

// The id in the answer becomes part of a folder's path. Under roles/demo/, "../avatar-2" would
// lead to roles/avatar-2 and "a/b" to a folder within a folder, so neither is taken and the main
// avatar keeps its id. The delete itself still counts as done and answers OK.
TEST_F(FaceShapeSaveTest, ADeleteAnswerIsTakenAsTheMainAvatarIdUnlessItNamesNoPlainFolder) {
    const auto state = Open();
    // Last, as an empty id is what the main avatar keeps.
    const struct {
        const char* named;
        const char* mainAvatarId;
    } cases[] = {{"../avatar-2", "avatar-1"}, {"a/b", "avatar-1"}, {"", ""}};
    for (const auto& answer : cases) {
        SCOPED_TRACE(answer.named);
        const auto body = qn::ResponseDeleteAvatar::CreateBuilder()
                              .SetRoleId("demo")
                              .SetAvatarId(answer.named)
                              .SetNewAvatarId(answer.named)
                              .Build()
                              .ToByteArray();
        // Stands in for the server's own answer to the next request, so every case has to set up
        // its own.
        server->Fail(server::Fault::Reply({.body = std::string(body.begin(), body.end())}), 1, "avatar/main");
        EXPECT_THAT(Delete(*state, "avatar-2"), ElementsAre(ErrorCode::OK));
        EXPECT_EQ(ECAvatarManager::mainAvatar()->avatarId(), answer.mainAvatarId);
        // The id is kept in two places, the avatar and its document, and they must agree after
        // each answer.
        EXPECT_EQ(document().avatarId(), answer.mainAvatarId);
    }
    EXPECT_TRUE(Logged("cannot name a folder"));
}

/// Without the module's start-up there is no request client, so no request can be queued.
class FaceShapeStateAloneTest : public test::EngineTest {};

TEST_F(FaceShapeStateAloneTest, ADeleteThatCannotBeQueuedIsLoggedAndAnswersNetError) {
    const auto state = std::make_shared<MedicalBeautyState>();
    std::vector<ErrorCode> answers;
    // No frames are run, so the error has to be answered before DeleteAvatar returns; with no
    // client there is nothing that could answer later.
    state->DeleteAvatar([&](ErrorCode code) { answers.push_back(code); }, "", "avatar-2", "", "");
    EXPECT_THAT(answers, ElementsAre(ErrorCode::NetError));
    EXPECT_TRUE(Logged("MedicalBeautyState.DeleteAvatar"));
}

} // namespace
