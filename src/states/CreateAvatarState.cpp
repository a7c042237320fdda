#include "states/CreateAvatarState.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/parts/AvatarClothesPart.h"
#include "content/ContentManager.h"
#include "content/assets/AssetManager.h"
#include "core/FaceRequests.h"
#include "core/MainThreadWork.h"
#include "core/ModuleShutdown.h"
#include "document/AvatarData.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "document/entities/DetectedFaceShapeDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "engine/base/Global.h"
#include "engine/graphics/Camera.h"
#include "engine/platform/Application.h"
#include "engine/scene/Node.h"
#include "io/AResourceManager.h"
#include "render/PlatformRenderDriver.h"
#include "shaping/FaceTexGenerator.h"
#include "states/CreateAvatarShowStage.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "ui/ScreenShieldController.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECUser.h"

namespace SdkApp {

namespace {

using AAsyncRequest::AsyncRequestBase;
using AAsyncRequest::AsyncResultBox;
using AModules::FaceTexGenerator;
using FailReason = CreateAvatarState::FailReason;
using Stage = CreateAvatarState::Stage;
using StatePtr = std::shared_ptr<CreateAvatarState>;
using GeneratorPtr = std::shared_ptr<FaceTexGenerator>;

constexpr const char* kDetectionArchive = "gf";

struct CameraFitting {
    bool _InitCameralocalPosition = false;
};

constexpr std::size_t Slot(Stage stage) {
    return static_cast<std::size_t>(stage);
}

/// Every step of the photographs' work runs this first. A shutdown closes the state; a closed state's generator is
/// gone, and nothing more is done with it.
bool GeneratorGoesOn(CreateAvatarState& state, const FaceTexGenerator& generator) {
    if (ModuleShutdown::isShutdowning()) {
        state.Close();
        return false;
    }
    return generator.nativeHandle() != nullptr;
}

/// The same for the steps that build the avatar, which go on after a close. Only the avatar they build must still be
/// theirs: unloading or replacing the main avatar ends the creation.
bool AvatarGoesOn(CreateAvatarState& state, const TakenAvatar& main) {
    if (ModuleShutdown::isShutdowning()) {
        state.Close();
        return false;
    }
    if (!main.isStillOurs())
        CreateAvatarState::ShowError(FailReason::Unknown);
    return main.isStillOurs();
}

/// What the avatar's build and its report need.
struct Creation {
    StatePtr state;
    TakenAvatar main;
    Ref<AvatarData> document;
    ResultBoxPtr resultBox;
};

void BuildAvatar(const Creation& creation) {
    const auto& [state, main, document, resultBox] = creation;
    const Handle<AvatarEx>& avatar = main.avatar;
    if (resultBox->shouldHalt())
        return TipCriticalErrorWindow::ShowMe(nullptr, HostBoxes::Text("NetBadAndNeedRelogin"),
                                              TipCriticalErrorWindow::ActionType::Relogin_QuitApp);
    const auto showing = std::static_pointer_cast<SubStage_ShowAvatar>(state->subStage(Stage::ShowAvatar));
    showing->Watch(main, document, resultBox);
    avatar->node()->SetActive(true);
    avatar->AsyncBuild(resultBox, document, AvatarUseCase::Normal, [showing] { showing->OnBuildFinished(); });
    // An error box inside the build polls the host, which may have unloaded the avatar.
    if (avatar)
        AvatarHelper::LoadAndSetAnimationManager(avatar, "clipSet", "eyesClipSet", "bzzl", "");
    state->ChangeStage(Stage::ShowAvatar);
}

void DressAvatar(const Creation& creation, const std::shared_ptr<AvatarContent>& content) {
    const Ref<ECHelper::StoredSuit> bornSuit = ECHelper::bornSuitInstanceDataEntity();
    const Ref<AvatarClothesSuitInstance> suit =
        MakeRef<AvatarClothesSuitInstance>(bornSuit ? bornSuit->Clone() : MakeRef<ECHelper::StoredSuit>());
    creation.document->setClothesSuitInstance(suit);
    content->AsyncRebuildWithContentDataReady(creation.resultBox, [creation, suit] {
        if (!AvatarGoesOn(*creation.state, creation.main))
            return;
        suit->AsyncBuildRuntimeData(creation.resultBox, [creation] {
            if (!AvatarGoesOn(*creation.state, creation.main))
                return;
            // What the born suit's garments hide of each other is baked on tessil's threads, and the build takes it a
            // frame later.
            AvatarClothesPart::BuildAfterMasksAhead(creation.document, [creation] {
                if (AvatarGoesOn(*creation.state, creation.main))
                    BuildAvatar(creation);
            });
        });
    });
}

/// Whatever the born suit's load has come to: without it the avatar is dressed in an empty suit.
engine::Task DressOnceTheBornSuitHasLoaded(Creation creation, std::shared_ptr<AvatarContent> content) {
    const ResultBoxPtr bornSuitLoad = creation.state->bornSuitLoadResultBox();
    while (bornSuitLoad && !bornSuitLoad->requestFinished())
        co_await engine::NextFrame();
    if (AvatarGoesOn(*creation.state, creation.main))
        DressAvatar(creation, content);
}

void CreateAvatar(const StatePtr& state, const Ref<AvatarData>& document) {
    const Handle<AvatarEx> mainAvatar = ECAvatarManager::mainAvatar();
    const Creation creation{state,
                            {mainAvatar, ECAvatarManager::mainLoads()},
                            document,
                            std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback)};
    if (!AvatarGoesOn(*state, creation.main))
        return;
    const auto content =
        ContentManager::instance().AddManualContent<AvatarContent>(AvatarContent::AppData("AvatarLocal"), "Local001");
    content->setAvatarData(document);
    ECUser::instance().curRole().RebuildRoleAvatar(document, content);
    MainThreadWork::StartRoutine(DressOnceTheBornSuitHasLoaded(creation, content));
}

void GenerateFinalFace(const StatePtr& state, const GeneratorPtr& generator, const Ref<AvatarData>& document) {
    AsyncRequestBase::Start<AAsyncRequest::GenFinalFaceTexRequest>(
        [state, generator, document](AsyncRequestBase& request) {
            if (!GeneratorGoesOn(*state, *generator))
                return;
            // Without the generation's results the avatar would be built from whatever the document lacks.
            if (request.hasError())
                return CreateAvatarState::ShowError(FailReason::Unknown);
            using ResType = FaceTexGenerator::GenFaceResType;
            generator->TransferTexturesToAvatarData(*document);
            document->setHeadMeshData(generator->GetGenMeshData(ResType::GFRT_HeadDiffMesh));
            document->setEyelashMeshData(generator->GetGenMeshData(ResType::GFRT_EyelashDiffMesh));
            const auto faceShape = MakeRef<ADE::DetectedFaceShapeDataEntity>();
            faceShape->SetWithLastFrontFaceShape();
            document->setDetectedShapeDataEntity(faceShape);
            CreateAvatar(state, document);
        },
        generator);
}

/// Runs analysis `Request` and goes on with `next` unless the generator rejects the photograph for `reason`, or the
/// analysis fails.
template <class Request, class Next>
void Analyse(const StatePtr& state, const GeneratorPtr& generator, const Ref<AvatarData>& document, FailReason reason,
             Next next) {
    AsyncRequestBase::Start<Request>(
        [state, generator, document, reason, next](AsyncRequestBase& request) {
            if (!GeneratorGoesOn(*state, *generator))
                return;
            // An analysis that never ran leaves the code of the check before it.
            if (request.hasError())
                return CreateAvatarState::ShowError(FailReason::Unknown);
            if (generator->lastDetectionHasError())
                return CreateAvatarState::ShowError(reason);
            next(state, generator, document);
        },
        generator);
}

/// A stage whose work begins on entry, while its state is still there.
class StartingStage : public CreateAvatarState::SubStage {
public:
    using SubStage::SubStage;

    void OnEnterStage() final {
        if (const StatePtr state = owner())
            Start(state);
    }

private:
    virtual void Start(const StatePtr& state) = 0;
};

class SubStage_Initializing final : public StartingStage {
public:
    using StartingStage::StartingStage;

private:
    void Start(const StatePtr& state) override {
        if (!AModules::AResourceManager::IsResourceArchiveAdded(kDetectionArchive))
            throw engine::InvalidProgramError("KTCreateAvatarWindow.SubStage_Initializing need gf loaded!");

        const GeneratorPtr generator = state->faceGenerator();
        AsyncRequestBase::Start<AAsyncRequest::InitializeDetectionRequest>(
            [state, generator](AsyncRequestBase& request) {
                if (!GeneratorGoesOn(*state, *generator))
                    return;
                // A missing model among others: nothing could be analysed.
                if (request.hasError())
                    return CreateAvatarState::ShowError(FailReason::Unknown);
                state->ChangeStage(Stage::GenAvatar);
            },
            *generator, engine::Application::streamingAssetsPath() + "/");

        const auto bornSuitLoad = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::QuitApp);
        state->setBornSuitLoadResultBox(bornSuitLoad);
        ECHelper::AsyncLoadBornSuitData(bornSuitLoad, [bornSuitLoad] {
            // A shutdown cuts the load short, and ends the creation without a word.
            if (ModuleShutdown::isShutdowning())
                return;
            if (!bornSuitLoad->CheckAndProcessError())
                CreateAvatarState::ShowError(FailReason::Unknown);
        });
    }
};

class SubStage_GenAvatar final : public StartingStage {
public:
    using StartingStage::StartingStage;

private:
    void Start(const StatePtr& state) override {
        const GeneratorPtr generator = state->faceGenerator();
        const Ref<AvatarData> document = state->tmpAvatarData();
        generator->Prepare(*document->primaryData());
        generator->SetFrontFaceStillImageData();
        if (generator->lastDetectionHasError())
            return CreateAvatarState::ShowError(FailReason::FrontImageWrong);
        generator->SetSideFaceStillImageData();
        if (generator->lastDetectionHasError())
            return CreateAvatarState::ShowError(FailReason::SideImageWrong);

        Analyse<AAsyncRequest::FrontFaceAnalyseExRequest>(
            state, generator, document, FailReason::FrontImageWrong,
            [](const StatePtr& state, const GeneratorPtr& generator, const Ref<AvatarData>& document) {
                Analyse<AAsyncRequest::SideFaceAnalyseExRequest>(state, generator, document, FailReason::SideImageWrong,
                                                                 GenerateFinalFace);
            });
    }
};

/// The first creation state of a process fits the camera to the screen; later ones find it fitted.
void FitCameraToScreenOnce() {
    bool& fitted = Global<CameraFitting>()._InitCameralocalPosition;
    const auto driver = PlatformRenderDriver::instance();
    const Handle<engine::Camera> camera = driver ? driver->peekMainCamera() : nullptr;
    if (fitted || !camera)
        return;
    const Vec2 size(static_cast<float>(camera->pixelWidth()), static_cast<float>(camera->pixelHeight()));
    const Handle<Node> node = camera->node();
    node->setLocalPosition(node->localPosition() * Vec3(1, 1, CameraDistanceFactor(size)));
    fitted = true;
}

} // namespace

bool TakenAvatar::isStillOurs() const {
    return avatar && ECAvatarManager::mainLoads() == mainLoads;
}

void SubStage_ShowAvatar::Watch(TakenAvatar main, Ref<AvatarData> document, ResultBoxPtr buildResultBox) {
    _Main = std::move(main);
    _Document = std::move(document);
    _BuildResultBox = std::move(buildResultBox);
}

void SubStage_ShowAvatar::OnBuildFinished() {
    _BuildFinished = true;
    // The avatar has been announced already: a failure now raises the box and tells the host nothing more.
    if (_Invoked)
        _BuildResultBox->CheckAndProcessError();
}

void SubStage_ShowAvatar::OnUpdate() {
    constexpr int kUpdatesBeforeReport = 5;
    if (_Invoked || ++_FrameIdOnEnter <= kUpdatesBeforeReport)
        return;
    _Invoked = true;
    ScreenShieldController::ForceStop();
    // A build still under way is checked when it ends.
    const bool built = !_BuildFinished || _BuildResultBox->CheckAndProcessError();
    // The born suit's failure has been reported already; the avatar is shown in an empty suit all the same.
    if (const std::shared_ptr<CreateAvatarState> state = owner(); state && state->bornSuitLoadFailed())
        return;
    if (!built || !_Main.isStillOurs() || _Main.avatar->avatarData() != _Document)
        return CreateAvatarState::ShowError(FailReason::Unknown);
    SdkInvokes::CallHost<SdkInvokes::CreateAvatarState_OnAvatarCreated>();
}

void CreateAvatarState::OnShow() {
    const auto self = std::static_pointer_cast<CreateAvatarState>(shared_from_this());
    if (!_SubStages[Slot(Stage::Initializing)]) {
        _SubStages[Slot(Stage::Initializing)] = std::make_shared<SubStage_Initializing>(self);
        _SubStages[Slot(Stage::GenAvatar)] = std::make_shared<SubStage_GenAvatar>(self);
        _SubStages[Slot(Stage::ShowAvatar)] = std::make_shared<SubStage_ShowAvatar>(self);
    }
    if (!_TmpAvatarData) {
        _TmpAvatarData =
            MakeRef<AvatarData>(std::string(kDraftUserId), std::string(kDraftRoleId), std::string(kDraftAvatarId));
        _TmpAvatarData->setIsLocalTemporary(true);
    }
    if (!_FaceGenerator)
        _FaceGenerator = std::make_shared<FaceTexGenerator>();
    FitCameraToScreenOnce();
    if (const Handle<AvatarEx> mainAvatar = ECAvatarManager::mainAvatar())
        mainAvatar->node()->SetActive(false);
    ChangeStage(Stage::Initializing);
}

void CreateAvatarState::OnUpdate() {
    if (const std::shared_ptr<SubStage> stage = subStage(_CurStage))
        stage->OnUpdate();
}

void CreateAvatarState::OnBack() {
    TipCriticalErrorWindow::ShowQuitAppTip();
    setIsDoingBack(false);
}

void CreateAvatarState::OnClose() {
    if (_FaceGenerator)
        _FaceGenerator->Destroy();
    _TmpAvatarData = nullptr;
    AModules::AResourceManager::RemoveResourceArchive(kDetectionArchive);
    AssetManager::GarbageCollection(GCLevel::Heavy, false);
}

std::shared_ptr<CreateAvatarState::SubStage> CreateAvatarState::subStage(Stage stage) const {
    return Slot(stage) < _SubStages.size() ? _SubStages[Slot(stage)] : nullptr;
}

void CreateAvatarState::ChangeStage(Stage newStage) {
    // A stage may change the stage again from inside its hooks.
    if (const std::shared_ptr<SubStage> leaving = subStage(_CurStage))
        leaving->OnLeaveStage();
    _CurStage = newStage;
    if (const std::shared_ptr<SubStage> entering = subStage(newStage))
        entering->OnEnterStage();
}

void CreateAvatarState::ShowError(FailReason reason) {
    SdkInvokes::CallHost<SdkInvokes::CreateAvatarState_OnCreationFailed>(reason);
}

} // namespace SdkApp
