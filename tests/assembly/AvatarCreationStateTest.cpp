#include "app/GameInit.h"
#include "avatar/AvatarHelper.h"
#include "core/HostBoxes.h"
#include "document/AvatarData.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "engine/input/Input.h"
#include "host/PageEventHub.h"
#include "render/PlatformRenderDriver.h"
#include "shaping/FaceTexGenerator.h"
#include "states/CreateAvatarShowStage.h"
#include "states/CreateAvatarState.h"
#include "tessil/api/face.h"
#include "tessil/api/wardrobe.h"
#include "tests/assembly/AvatarCreationTest.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/ECAvatarManager.h"

namespace {

using AModules::FaceTexGenerator;
using AModules::Detection::ErrorCode;
using SdkApp::CreateAvatarState;
using testing::ElementsAre;
using testing::IsEmpty;

/// The creation state, from the frame in which the new avatar's build starts.
class AvatarCreationStateTest : public AvatarCreationTest {
protected:
    /// Creates from the good pair until the frame in which the new avatar's build started; none when it never does.
    std::shared_ptr<CreateAvatarState> CreateUntilTheBuildHasStarted() {
        SetPhotos("front.png", "side.png");
        Ask("CreateAvatarState", "Enter");
        auto state = WindowManager::instance().forgroundMainWindowAs<CreateAvatarState>();
        const bool started =
            state && FramesUntil([&] { return state->curStage() == CreateAvatarState::Stage::ShowAvatar; },
                                 std::chrono::minutes(5));
        return started ? state : nullptr;
    }
};

TEST_F(AvatarCreationStateTest, AFrontPhotographWithoutAFaceFailsBeforeTheSideIsLookedAtAndLeavesNothingMade) {
    SetPhotos("no-face.png", "side.png");
    const std::vector<std::string> cachedBefore = CachedFiles();
    const std::size_t requestsBefore = server->Requests().size();

    EXPECT_EQ(Ask("CreateAvatarState", "Enter"), Json::object());
    const auto state = WindowManager::instance().forgroundMainWindowAs<CreateAvatarState>();
    ASSERT_TRUE(state);
    ASSERT_TRUE(FramesUntilOutcome());
    Frames(10);

    EXPECT_THAT(Outcomes(), ElementsAre(Failed(1)));
    // A side check would have left its own code.
    EXPECT_EQ(state->faceGenerator()->lastDetectionErrorCode(), ErrorCode::FaceNotDetected);
    EXPECT_EQ(state->curStage(), CreateAvatarState::Stage::GenAvatar);
    EXPECT_FALSE(ECAvatarManager::mainAvatar()->node()->activeSelf());
    EXPECT_FALSE(ECAvatarManager::mainAvatar()->avatarData());

    EXPECT_EQ(Ask("CreateAvatarState", "ServerCreateAvatar"), (Json{{"errorCode", 9}, {"avatarId", ""}}));
    EXPECT_EQ(server->Requests().size(), requestsBefore);
    EXPECT_EQ(CachedFiles(), cachedBefore);
}

TEST_F(AvatarCreationStateTest, AGoodPairPassesBothChecksAndTheFrontLandmarksAreRead) {
    SetPhotos("front.png", "side.png");
    const std::uint64_t bakedBefore = AModules_SkinMaskTexGenerator_GetMapsBakedInPlace();
    Ask("CreateAvatarState", "Enter");
    const auto state = WindowManager::instance().forgroundMainWindowAs<CreateAvatarState>();
    ASSERT_TRUE(state);
    ASSERT_TRUE(FramesUntilOutcome());
    Frames(10);
    // What the born suit's garments hide of each other is baked on the workers, each map as the build chooses it.
    EXPECT_EQ(AModules_SkinMaskTexGenerator_GetMapsBakedInPlace(), bakedBefore);

    const std::vector<Json> outcomes = Outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], Created());
    EXPECT_EQ(state->faceGenerator()->frontFaceResp.landmarksCount, 68);
    EXPECT_EQ(state->faceGenerator()->frontFaceResp.landmarks.size(), 68u);
}

TEST_F(AvatarCreationStateTest, AGoodPairAnnouncesTheAvatarOnceOnTheSixthUpdateAfterItsBuildStarted) {
    const std::shared_ptr<CreateAvatarState> state = CreateUntilTheBuildHasStarted();
    ASSERT_TRUE(state);
    EXPECT_THAT(Outcomes(), IsEmpty());
    int frames = 0;
    while (Outcomes().empty() && frames < 30) {
        Frame();
        ++frames;
    }
    // The build starts in the frame's tasks, once the bakes of what the born suit's garments hide have begun on the
    // workers, after the stage's update in that frame.
    EXPECT_EQ(frames, 6);
    Frames(30);
    EXPECT_THAT(Outcomes(), ElementsAre(Created()));

    const Handle<AvatarEx> shown = ECAvatarManager::mainAvatar();
    EXPECT_TRUE(shown->node()->activeSelf());
    ASSERT_TRUE(shown->avatarData());
    EXPECT_TRUE(shown->avatarData()->isLocalTemporary());
    EXPECT_TRUE(shown->avatarData()->headMeshData());
}

TEST_F(AvatarCreationStateTest, TheSixthUpdateAnnouncesTheAvatarBeforeItsBuildEndsAndALaterFailureRaisesOnlyItsBox) {
    // The avatar's build ends before it returns, so the showing stage is driven here, and the build starts only once
    // the stage has announced the avatar. A head without the standard head's vertices fails it.
    const Handle<AvatarEx> shown = ECAvatarManager::mainAvatar();
    const auto document = MakeRef<AvatarData>("u0", "r0", "a0");
    const auto head = MakeRef<ADE::MeshDiffDataEntity>();
    head->Assign(AvatarHelper::GetGenFaceStandardSkeletonMeshData()->meshCode(),
                 {.vertices = std::vector<Vec3>(3), .normals = {}, .tangents = {}, .colors32 = {}});
    document->setHeadMeshData(head);
    shown->SetAvatarDataWithoutBuild(document);
    const auto box =
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::CustomCallback);
    const auto stage = std::make_shared<SdkApp::SubStage_ShowAvatar>(std::weak_ptr<CreateAvatarState>());
    stage->Watch({shown, ECAvatarManager::mainLoads()}, document, box);
    stage->OnEnterStage();
    for (int update = 1; update <= 5; ++update)
        stage->OnUpdate();
    EXPECT_THAT(Outcomes(), IsEmpty());
    stage->OnUpdate();
    EXPECT_THAT(Outcomes(), ElementsAre(Created()));
    EXPECT_EQ(shown->buildCount(), 0);
    EXPECT_FALSE(box->requestFinished());

    shown->AsyncBuild(box, document, AvatarUseCase::Normal, [stage] { stage->OnBuildFinished(); });
    ASSERT_TRUE(box->hasError());
    EXPECT_TRUE(box->requestFinished());
    for (int update = 0; update < 10; ++update)
        stage->OnUpdate();
    Frames(5);
    EXPECT_THAT(Outcomes(), ElementsAre(Created()));
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
    host.sent.clear();
}

TEST_F(AvatarCreationStateTest, AMainAvatarGoneWhileTheNewOneIsShownEndsTheCreationWithReasonZeroAndStoresNothing) {
    const struct {
        const char* name;
        std::function<void()> cut;
        /// Whether the module still runs to answer.
        bool answers;
    } cuts[] = {
        {"unloading the main avatar",
         [&] {
             Ask("AvatarManager", "UnloadOtherAvatar", {{"avatarId", ""}});
         },
         true},
        {"loading the main avatar", [&] { Ask("AvatarManager", "LoadAndBuildMainAvatar"); }, true},
        // Last, as nothing runs after it.
        {"shutting down", [] { GameInit::instance()->Shutdown(true, true); }, false},
    };
    bool first = true;
    for (const auto& [name, cut, answers] : cuts) {
        SCOPED_TRACE(name);
        // One creation per start of the framework.
        if (!std::exchange(first, false))
            RestartModuleAndServer();
        const std::shared_ptr<CreateAvatarState> state = CreateUntilTheBuildHasStarted();
        ASSERT_TRUE(state);
        const Ref<AvatarData> created = state->tmpAvatarData();
        ASSERT_EQ(ECAvatarManager::mainAvatar()->avatarData(), created);
        const std::vector<std::string> cachedBefore = CachedFiles();
        cut();
        Frames(10);

        if (answers) {
            EXPECT_THAT(Outcomes(), ElementsAre(Failed(0)));
            EXPECT_NE(ECAvatarManager::mainAvatar()->avatarData(), created);
        } else {
            EXPECT_THAT(Outcomes(), IsEmpty());
        }
        EXPECT_EQ(CachedFiles(), cachedBefore);
    }
}

TEST_F(AvatarCreationStateTest, ClosingTheStateWhileTheDetectionIsSetUpStopsTheCreationThereWithoutAWord) {
    SetPhotos("front.png", "side.png");
    const std::vector<std::string> cachedBefore = CachedFiles();
    const std::size_t requestsBefore = server->Requests().size();
    Ask("CreateAvatarState", "Enter");
    std::shared_ptr<CreateAvatarState> state = WindowManager::instance().forgroundMainWindowAs<CreateAvatarState>();
    ASSERT_TRUE(state);
    // The landmark model loads on a worker, the first time in the process, and the born suit beside it.
    ASSERT_EQ(state->curStage(), CreateAvatarState::Stage::Initializing);
    const std::shared_ptr<FaceTexGenerator> generator = state->faceGenerator();
    ASSERT_GT(generator.use_count(), 2);
    const std::weak_ptr<CreateAvatarState> held = state;

    LeaveForHome();
    EXPECT_FALSE(generator->nativeHandle());
    EXPECT_FALSE(state->tmpAvatarData());
    // The set-up still reports, and its step, which holds the generator until then, ends the creation there: no
    // photograph is checked or analysed.
    ASSERT_TRUE(FramesUntil([&] { return generator.use_count() == 2; }, std::chrono::minutes(5)));
    EXPECT_EQ(state->curStage(), CreateAvatarState::Stage::Initializing);
    state = nullptr;
    Frames(30);
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(generator.use_count(), 1);
    EXPECT_THAT(Outcomes(), IsEmpty());
    EXPECT_THAT(host.BoxContents(), IsEmpty());
    EXPECT_FALSE(ECAvatarManager::mainAvatar()->node()->activeSelf());
    EXPECT_FALSE(ECAvatarManager::mainAvatar()->avatarData());
    EXPECT_EQ(server->Requests().size(), requestsBefore);
    EXPECT_EQ(CachedFiles(), cachedBefore);
}

TEST_F(AvatarCreationStateTest, TheBackKeyOffersToQuitAtEachStageAndTheCreationGoesOn) {
    SetPhotos("front.png", "side.png");
    Ask("CreateAvatarState", "Enter");
    const auto state = WindowManager::instance().forgroundMainWindowAs<CreateAvatarState>();
    ASSERT_TRUE(state);
    const std::shared_ptr<FaceTexGenerator> generator = state->faceGenerator();
    const Ref<AvatarData> document = state->tmpAvatarData();
    const struct {
        const char* moment;
        std::function<bool()> reached;
    } moments[] = {
        {"before the photographs are checked", [] { return true; }},
        {"while the photographs are analysed",
         [&] { return state->curStage() == CreateAvatarState::Stage::GenAvatar; }},
        {"once the avatar is announced", [&] { return !Outcomes().empty(); }},
    };
    std::size_t boxes = 0;
    for (const auto& [moment, reached] : moments) {
        SCOPED_TRACE(moment);
        ASSERT_TRUE(FramesUntil(reached, std::chrono::minutes(5)));
        const std::size_t outcomes = Outcomes().size();
        // The state lets the key through again at once.
        for (int press = 0; press < 2; ++press) {
            engine::Input::PushBackKey();
            Frame();
        }
        const std::vector<Json> offers = host.SentOfType("CriticalErrorBox");
        ASSERT_EQ(offers.size(), boxes + 2);
        for (std::size_t offer = boxes; offer < offers.size(); ++offer) {
            EXPECT_EQ(offers[offer]["body"]["content"], "GeneralError");
            EXPECT_EQ(offers[offer]["body"]["actionType"],
                      static_cast<int>(TipCriticalErrorWindow::ActionType::QuitApp));
        }
        boxes = offers.size();
        // Nothing is let go and nothing is reported: the creation goes on until the host quits.
        EXPECT_EQ(WindowManager::instance().forgroundMainWindowAs<CreateAvatarState>(), state);
        EXPECT_TRUE(generator->nativeHandle());
        EXPECT_EQ(state->tmpAvatarData(), document);
        EXPECT_EQ(Outcomes().size(), outcomes);
    }
    Frames(10);
    EXPECT_THAT(Outcomes(), ElementsAre(Created()));
    EXPECT_TRUE(ECAvatarManager::mainAvatar()->node()->activeSelf());

    host.Confirm(host.SentOfType("CriticalErrorBox").back());
    Frame();
    EXPECT_THAT(host.notifications, testing::Contains("onQuitRequested"));
    host.sent.clear();
}

TEST_F(AvatarCreationStateTest, TheCameraIsFittedToTheScreenByTheFirstCreationStateOnly) {
    engine::Screen::Resize(360, 780);
    Frames(2);
    const Handle<engine::Camera> camera = PlatformRenderDriver::instance()->peekMainCamera();
    const Vec3 before = camera->node()->localPosition();

    Ask("CreateAvatarState", "Enter");
    const Vec3 fitted = camera->node()->localPosition();
    EXPECT_FLOAT_EQ(fitted.z, before.z * 1.21875f);
    EXPECT_FLOAT_EQ(fitted.x, before.x);
    EXPECT_FLOAT_EQ(fitted.y, before.y);
    ASSERT_TRUE(FramesUntilOutcome());

    // The first state took what detection needs with it: a second one stops at once, and the command with it. The
    // module's update reads the host's commands under its guard, which turns that into the "GeneralError" box; nothing
    // else reaches the host.
    LeaveForHome();
    host.Queue("CreateAvatarState", "Enter", 77);
    TipCriticalErrorWindow::GuardWithGeneralError(PageEventHub::ReadAndDispatchPageEvents);
    Frames(5);
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
    EXPECT_EQ(camera->node()->localPosition(), fitted);
    EXPECT_EQ(Outcomes().size(), 1u);
    EXPECT_TRUE(std::ranges::none_of(host.sent, [](const Json& envelope) { return envelope["instanceId"] == 77; }));
    host.sent.clear();
}

TEST_F(AvatarCreationStateTest, GeneratorReportsAnErrorExactlyForANonZeroCodeAndCanBeDestroyedTwice) {
    const auto generator = std::make_shared<FaceTexGenerator>();
    const auto document = MakeRef<AvatarData>("u0", "r0", "a0");
    generator->Prepare(*document->primaryData());
    const struct {
        const char* front;
        ErrorCode code;
    } photos[] = {{"no-face.png", ErrorCode::FaceNotDetected}, {"front.png", ErrorCode::OK}};
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.front);
        SetPhotos(photo.front, "side.png");
        generator->SetFrontFaceStillImageData();
        EXPECT_EQ(generator->lastDetectionErrorCode(), photo.code);
        EXPECT_EQ(generator->lastDetectionHasError(), photo.code != ErrorCode::OK);
    }

    ASSERT_TRUE(generator->frontFaceRespNative());
    generator->Destroy();
    generator->Destroy();
    EXPECT_FALSE(generator->nativeHandle());
    EXPECT_FALSE(generator->frontFaceRespNative());
    EXPECT_THROW(generator->SetSideFaceStillImageData(), engine::InvalidOperationError);
}

TEST_F(AvatarCreationStateTest, EachAskForTheGeneratedHeadGivesAnEntityOfItsOwnWithTheSameDiff) {
    const std::shared_ptr<CreateAvatarState> state = CreateUntilTheBuildHasStarted();
    ASSERT_TRUE(state && state->faceGenerator());
    using ResType = FaceTexGenerator::GenFaceResType;
    const Ref<ADE::MeshDiffDataEntity> first = state->faceGenerator()->GetGenMeshData(ResType::GFRT_HeadDiffMesh);
    const Ref<ADE::MeshDiffDataEntity> second = state->faceGenerator()->GetGenMeshData(ResType::GFRT_HeadDiffMesh);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->nativeHandle() && second->nativeHandle());
    EXPECT_NE(first->nativeHandle(), second->nativeHandle());
    const auto a = first->GetVertidces(true);
    const auto b = second->GetVertidces(true);
    ASSERT_GT(a.size(), 0u);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(),
                           [](const auto& x, const auto& y) { return x.x == y.x && x.y == y.y && x.z == y.z; }));
    ASSERT_TRUE(FramesUntilOutcome());
}

} // namespace
