#include "core/FaceRequests.h"
#include "core/HostBoxes.h"
#include "document/AvatarData.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "engine/platform/Application.h"
#include "io/AResourceManager.h"
#include "shaping/FaceTexGenerator.h"
#include "states/CreateAvatarShowStage.h"
#include "tests/assembly/AvatarCreationTest.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/ECUser.h"

namespace {

namespace fs = std::filesystem;
using SdkApp::CreateAvatarState;
using SdkApp::TakenAvatar;
using Stage = CreateAvatarState::Stage;
using testing::ElementsAre;
using testing::IsEmpty;

/// Creations that fail or are cut short. Each ends with one {"reason"} or with nothing, and leaves no avatar made.
class AvatarCreationFailuresTest : public AvatarCreationTest {
protected:
    std::shared_ptr<CreateAvatarState> Enter() {
        EXPECT_EQ(Ask("CreateAvatarState", "Enter"), Json::object());
        return WindowManager::instance().forgroundMainWindowAs<CreateAvatarState>();
    }

    /// Runs frames until `state` has reached `stage`; false when the creation has ended before.
    bool FramesUntilStage(const CreateAvatarState& state, Stage stage) {
        return FramesUntil([&] { return state.curStage() == stage || !Outcomes().empty(); }, std::chrono::minutes(5)) &&
               state.curStage() == stage;
    }

    /// The package's streaming assets as the sample has them, but for the file or folder `left` within them.
    void StreamingAssetsWithout(const fs::path& left) {
        const fs::path streaming = package.path() / "streaming";
        fs::remove(streaming);
        fs::path sample = SampleFolder() / "package" / "streaming";
        fs::path folder = streaming;
        for (const fs::path& step : left) {
            fs::create_directories(folder);
            for (const auto& entry : fs::directory_iterator(sample)) {
                if (entry.path().filename() != step)
                    fs::create_symlink(entry.path(), folder / entry.path().filename());
            }
            sample /= step;
            folder /= step;
        }
    }
    void WithoutTheLandmarkModel() { StreamingAssetsWithout("corvanta/fd"); }

    /// The main avatar that a creation would have built is hidden and shows nothing.
    static void ExpectNoAvatarBuilt() {
        const Handle<AvatarEx> mainAvatar = ECAvatarManager::mainAvatar();
        ASSERT_TRUE(mainAvatar);
        EXPECT_FALSE(mainAvatar->node()->activeSelf());
        EXPECT_FALSE(mainAvatar->avatarData());
    }

    /// Ends the creation while the front analysis runs, by `interrupt`, and waits until every step that held the state
    /// has ended.
    void InterruptTheFrontAnalysis(const std::function<void()>& interrupt) {
        SetPhotos("front.png", "side.png");
        std::shared_ptr<CreateAvatarState> state = Enter();
        ASSERT_TRUE(state);
        ASSERT_TRUE(FramesUntilStage(*state, Stage::GenAvatar));
        const std::shared_ptr<AModules::FaceTexGenerator> generator = state->faceGenerator();
        const std::weak_ptr<CreateAvatarState> held = std::exchange(state, nullptr);
        // Beside this test and the state, the request and its completion hold the generator while the analysis runs.
        ASSERT_GT(generator.use_count(), 2);

        interrupt();
        EXPECT_FALSE(generator->nativeHandle());
        ASSERT_TRUE(FramesUntil([&] { return held.expired(); }));
        EXPECT_EQ(generator.use_count(), 1);
        Frames(10);
        EXPECT_THAT(Outcomes(), IsEmpty());
    }
};

TEST_F(AvatarCreationFailuresTest, ARejectedPhotographIsReportedForItsOwnSideAndRaisesNoBox) {
    const struct {
        const char* front;
        const char* side;
        int reason;
    } pairs[] = {
        {"no-face.png", "side.png", 1},
        // The frontal detector finds the face: it is not turned far enough to be a profile.
        {"front.png", "front.png", 2},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.side);
        RestartModuleAndServer();
        SetPhotos(pair.front, pair.side);
        const auto state = Enter();
        ASSERT_TRUE(state);
        ASSERT_TRUE(FramesUntilOutcome());
        Frames(10);
        EXPECT_THAT(Outcomes(), ElementsAre(Failed(pair.reason)));
        EXPECT_EQ(state->curStage(), Stage::GenAvatar);
        EXPECT_THAT(host.BoxContents(), IsEmpty());
        ExpectNoAvatarBuilt();
    }
}

TEST_F(AvatarCreationFailuresTest, WithoutTheLandmarkModelTheSetUpFailsAndNothingIsAnalysed) {
    WithoutTheLandmarkModel();
    SetPhotos("front.png", "side.png");
    const auto state = Enter();
    ASSERT_TRUE(state);
    ASSERT_TRUE(FramesUntilOutcome());
    Frames(30);

    EXPECT_THAT(Outcomes(), ElementsAre(Failed(0)));
    EXPECT_EQ(state->curStage(), Stage::Initializing);
    EXPECT_TRUE(Logged("no landmark model"));
    ExpectNoAvatarBuilt();
}

TEST_F(AvatarCreationFailuresTest, AFailedFinalGenerationIsReportedAndNothingIsBuilt) {
    SetPhotos("front.png", "side.png");
    const auto state = Enter();
    ASSERT_TRUE(state);
    ASSERT_TRUE(FramesUntilStage(*state, Stage::GenAvatar));
    // The analyses need only the landmark model; the generation's face model is read from the archive.
    AModules::AResourceManager::RemoveResourceArchive("gf");
    ASSERT_TRUE(FramesUntilOutcome());
    Frames(30);

    EXPECT_THAT(Outcomes(), ElementsAre(Failed(0)));
    EXPECT_EQ(state->curStage(), Stage::GenAvatar);
    EXPECT_FALSE(state->tmpAvatarData()->headMeshData());
    ExpectNoAvatarBuilt();
}

TEST_F(AvatarCreationFailuresTest, ABornSuitThatFailsToLoadIsReportedOnceAndTheAvatarIsShownInAnEmptySuit) {
    const fs::path streaming = SampleFolder() / "package" / "streaming";
    std::optional<fs::path> bornSuit;
    for (const auto& entry : fs::recursive_directory_iterator(streaming)) {
        if (entry.path().filename().string().starts_with("default_suit_instance_data_entity"))
            bornSuit = fs::relative(entry.path(), streaming);
    }
    ASSERT_TRUE(bornSuit);
    StreamingAssetsWithout(*bornSuit);
    SetPhotos("front.png", "side.png");
    const auto state = Enter();
    ASSERT_TRUE(state);
    ASSERT_TRUE(FramesUntilOutcome());
    EXPECT_THAT(Outcomes(), ElementsAre(Failed(0)));
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError"));
    EXPECT_EQ(host.SentOfType("CriticalErrorBox").back()["body"]["actionType"],
              static_cast<int>(TipCriticalErrorWindow::ActionType::QuitApp));

    // The creation goes on without the suit, and the failure stays the one word the host hears of it.
    ASSERT_TRUE(FramesUntil([&] { return state->curStage() == Stage::ShowAvatar; }, std::chrono::minutes(5)));
    Frames(30);
    EXPECT_THAT(Outcomes(), ElementsAre(Failed(0)));
    const Handle<AvatarEx> shown = ECAvatarManager::mainAvatar();
    EXPECT_TRUE(shown->node()->activeSelf());
    ASSERT_EQ(shown->avatarData(), state->tmpAvatarData());
    const Ref<AvatarClothesSuitInstance> suit = shown->avatarData()->clothesSuitInstance();
    ASSERT_TRUE(suit && suit->dataEntity());
    for (const auto& item : AvatarClothesSuitSlotTraits::GetClothesItems(*suit->dataEntity()))
        EXPECT_FALSE(item && item->isValid()) << (item ? item->id : "");
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError"));
    host.sent.clear();
}

TEST_F(AvatarCreationFailuresTest, ABuildThatFailsIsReportedInPlaceOfTheCreatedAvatarAndRaisesItsBox) {
    SetPhotos("front.png", "side.png");
    const auto state = Enter();
    ASSERT_TRUE(state);
    // Once the generation has filled the document, and before the avatar is built from it, a head that does not fit
    // the standard one fails the build.
    const Ref<AvatarData> document = state->tmpAvatarData();
    ASSERT_TRUE(FramesUntil([&] { return document->headMeshData() || !Outcomes().empty(); }, std::chrono::minutes(5)));
    ASSERT_EQ(state->curStage(), Stage::GenAvatar);
    const Ref<ADE::MeshDiffDataEntity> head = document->headMeshData();
    const auto tooShort = MakeRef<ADE::MeshDiffDataEntity>();
    tooShort->Assign(head->meshCode(),
                     {.vertices = std::vector<Vec3>(3), .normals = {}, .tangents = {}, .colors32 = {}});
    document->setHeadMeshData(tooShort);
    ASSERT_TRUE(FramesUntilOutcome());
    Frames(30);

    EXPECT_THAT(Outcomes(), ElementsAre(Failed(0)));
    EXPECT_EQ(state->curStage(), Stage::ShowAvatar);
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
    host.sent.clear();
}

TEST_F(AvatarCreationFailuresTest, AMainAvatarGoneBeforeItsBuildStartsEndsTheCreationWithReasonZero) {
    const struct {
        const char* name;
        /// The born suit is read from what earlier loads cached, long before the generation ends; a load that the
        /// test ends stands in for a slow one.
        bool holdBornSuit;
        std::function<bool(AvatarData&)> reached;
    } moments[] = {
        // The generation has filled the document and the creation waits for the born suit.
        {"waiting for the born suit", true, [](AvatarData& created) { return bool(created.headMeshData()); }},
        {"dressing the avatar", false, [](AvatarData& created) { return bool(created.clothesSuitInstance()); }},
    };
    const struct {
        const char* name;
        const char* method;
        Json body;
        /// The creation starts over "avatar-1" shown as the main avatar, which the cut loads again into the same
        /// object under the same id.
        bool overTheShownAvatar;
    } cuts[] = {
        {"unloading the main avatar", "UnloadOtherAvatar", {{"avatarId", ""}}, false},
        {"loading the main avatar", "LoadAndBuildMainAvatar", Json::object(), false},
        {"loading the shown main avatar again", "LoadAndBuildMainAvatar", Json::object(), true},
    };
    constexpr int kCut = 90;
    bool first = true;
    for (const auto& moment : moments) {
        for (const auto& cut : cuts) {
            // Once, while the creation waits for the born suit.
            if (cut.overTheShownAvatar && !moment.holdBornSuit)
                continue;
            SCOPED_TRACE(std::string(moment.name) + ", " + cut.name);
            // One creation per start of the framework.
            if (!std::exchange(first, false))
                RestartModuleAndServer();
            if (cut.overTheShownAvatar) {
                ASSERT_EQ(Ask("AvatarManager", "LoadAndBuildMainAvatar")["resultCode"], 0);
                ASSERT_EQ(ECAvatarManager::mainAvatar()->avatarId(), "avatar-1");
            }
            SetPhotos("front.png", "side.png");
            const auto state = Enter();
            ASSERT_TRUE(state);
            const auto bornSuitLoad = std::make_shared<AAsyncRequest::AsyncResultBox>(
                AAsyncRequest::AsyncResultBox::ErrorActionType::QuitApp);
            if (moment.holdBornSuit)
                state->setBornSuitLoadResultBox(bornSuitLoad);
            const Ref<AvatarData> created = state->tmpAvatarData();
            ASSERT_TRUE(
                FramesUntil([&] { return moment.reached(*created) || !Outcomes().empty(); }, std::chrono::minutes(5)));
            ASSERT_THAT(Outcomes(), IsEmpty());
            ASSERT_EQ(state->curStage(), Stage::GenAvatar);
            EXPECT_EQ(state->bornSuitLoadResultBox()->requestFinished(), !moment.holdBornSuit);

            host.Queue("AvatarManager", cut.method, kCut, cut.body);
            Frame();
            if (moment.holdBornSuit)
                bornSuitLoad->CheckAndProcessError();
            ASSERT_TRUE(FramesUntil([&] {
                return !Outcomes().empty() &&
                       std::ranges::any_of(host.sent, [](const Json& sent) { return sent["instanceId"] == kCut; });
            }));
            Frames(10);
            EXPECT_THAT(Outcomes(), ElementsAre(Failed(0)));
            EXPECT_EQ(state->curStage(), Stage::GenAvatar);
            EXPECT_NE(ECAvatarManager::mainAvatar()->avatarData(), created);
        }
    }
}

TEST_F(AvatarCreationFailuresTest, AMainLoadTakesTheAvatarFromACreationWhenItStartsAndWhenItShowsARenameDoesNot) {
    // An avatar that no earlier load has read: it is shown frames after its load started.
    constexpr int kLoad = 91;
    host.Queue("AvatarManager", "LoadOtherAvatar", kLoad,
               {{"roleId", "demo"}, {"avatarId", "avatar-2"}, {"isMainAvatar", true}});
    Frame();
    const TakenAvatar during{ECAvatarManager::mainAvatar(), ECAvatarManager::mainLoads()};
    EXPECT_TRUE(during.isStillOurs());
    ASSERT_TRUE(FramesUntil(
        [&] { return std::ranges::any_of(host.sent, [](const Json& sent) { return sent["instanceId"] == kLoad; }); }));
    EXPECT_EQ(ECAvatarManager::mainAvatar(), during.avatar);
    EXPECT_FALSE(during.isStillOurs());

    // An upload of the created avatar gives it the server's id.
    const TakenAvatar shown{ECAvatarManager::mainAvatar(), ECAvatarManager::mainLoads()};
    ECAvatarManager::SetMainAvatarId("created-1");
    EXPECT_TRUE(shown.isStillOurs());
}

TEST_F(AvatarCreationFailuresTest, ClosingTheStateWhileTheFrontAnalysisRunsEndsItWithoutAWordOrAnAvatar) {
    constexpr int kAgain = 77;
    const struct {
        const char* name;
        std::function<void()> close;
    } closes[] = {
        {"leaving for home", [&] { LeaveForHome(); }},
        // A second creation state closes the first one, and then finds what detection needs gone with it.
        {"entering the creation again",
         [&] {
             host.Queue("CreateAvatarState", "Enter", kAgain);
             EXPECT_THROW(Frame(), engine::InvalidProgramError);
         }},
    };
    bool first = true;
    for (const auto& [name, close] : closes) {
        SCOPED_TRACE(name);
        // One creation per start of the framework.
        if (!std::exchange(first, false))
            RestartModuleAndServer();
        InterruptTheFrontAnalysis(close);
        ExpectNoAvatarBuilt();
        EXPECT_TRUE(std::ranges::none_of(host.sent, [](const Json& sent) { return sent["instanceId"] == kAgain; }));
    }
}

TEST_F(AvatarCreationFailuresTest, AShutdownWhileTheFrontAnalysisRunsEndsItWithoutAWord) {
    // The landmark model is loaded already, as after an earlier creation in the process, so that the analysis
    // starts and the shutdown comes while the born suit still loads.
    std::optional<bool> loaded;
    const auto generator = std::make_shared<AModules::FaceTexGenerator>();
    AAsyncRequest::AsyncRequestBase::Start<AAsyncRequest::InitializeDetectionRequest>(
        [&](AAsyncRequest::AsyncRequestBase& request) { loaded = !request.hasError(); }, *generator,
        engine::Application::streamingAssetsPath() + "/");
    ASSERT_TRUE(FramesUntil([&] { return loaded.has_value(); }));
    ASSERT_TRUE(*loaded);
    InterruptTheFrontAnalysis([&] { Ask("System", "Shutdown"); });
}

/// An upload of the sample's avatar, standing in for a created one.
class AvatarUploadFailuresTest : public ShownAvatarTest {
protected:
    AvatarUploadFailuresTest() : ShownAvatarTest(true) {}
    ~AvatarUploadFailuresTest() override { AvatarData::dirtyMembers().Reset(); }
};

TEST_F(AvatarUploadFailuresTest, ARoleIdThatCannotNameAFolderIsRefusedBeforeAnythingIsWrittenOrSent) {
    document().setIsLocalTemporary(true);
    const std::size_t requestsBefore = server->Requests().size();
    ECUser::instance().curRole().setId("../x");

    EXPECT_EQ(Ask("CreateAvatarState", "ServerCreateAvatar"), (Json{{"errorCode", 6}, {"avatarId", ""}}));
    EXPECT_EQ(server->Requests().size(), requestsBefore);
    EXPECT_FALSE(fs::exists(AssetManager::persistDir() + "x"));
    EXPECT_FALSE(fs::exists(AssetManager::persistDir() + "roles/x"));
    EXPECT_TRUE(document().isLocalTemporary());
    EXPECT_FALSE(AvatarData::dirtyMembers().isUploading());
    EXPECT_THAT(host.BoxContents(), ElementsAre("MemoryError"));
    host.sent.clear();
}

} // namespace
