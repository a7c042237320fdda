#include "app/SdkAppFramework.h"

#include "app/AppMain.h"
#include "app/GameInit.h"
#include "app/LifecycleCommands.h"
#include "content/ContentManager.h"
#include "content/LocalShapes.h"
#include "content/assets/AssetLoadQueue.h"
#include "content/assets/BasicResourceBundle.h"
#include "core/WaitCounter.h"
#include "document/AvatarServerFieldHelper.h"
#include "engine/gui/Gui.h"
#include "engine/scene/Node.h"
#include "host/SdkClient.h"
#include "host/commands/AvatarCommands.h"
#include "host/commands/CaptureCommand.h"
#include "host/commands/CloudStationCommands.h"
#include "host/commands/CosmetCommands.h"
#include "host/commands/MedicalBeautyCommands.h"
#include "host/commands/StateCommands.h"
#include "host/commands/SystemCommands.h"
#include "io/AResourceManager.h"
#include "render/ARenderSystem.h"
#include "render/LastFrameSceneRT.h"
#include "render/PlatformRenderDriver.h"
#include "shaping/BeautyEditor.h"
#include "states/CosmetState.h"
#include "states/CreateAvatarState.h"
#include "states/MedicalBeautyState.h"
#include "states/SimpleStates.h"
#include "states/camera/CameraAnimationAdjuster.h"
#include "states/camera/CosmeticCameraController.h"
#include "states/camera/ScreenGestureCallback.h"
#include "ui/TipCriticalErrorWindow.h"
#include "ui/WindowManager.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECUser.h"

namespace SdkApp {

namespace {

struct Process {
    std::weak_ptr<SdkAppFramework> instance;
    bool firstInitialization = true;
};

template <class... Commands>
void RegisterCommands() {
    (SdkClient::RegisterSDKInvoke<Commands>(), ...);
}

/// Whether the start-up that `framework` began is still wanted. After a resume the shutdown flag no longer tells.
bool IsStarting(const std::weak_ptr<SdkAppFramework>& framework) {
    return !framework.expired() && !GameInit::isShutdowning();
}

void QueueArchive(AssetLoadQueue& queue, const std::string& name, Action loaded = {}) {
    const auto add = [name, loaded = std::move(loaded)](const AssetReferencePtr& reference) {
        if (const Ref<AIO::Stream>& stream = reference->rawBytesStream())
            AModules::AResourceManager::AddResourceArchive(name, *stream, false);
        if (loaded)
            loaded();
    };
    queue.Add(ARenderSystem::GetResourceNameByPlatform("ad/" + name), AssetResourceType::RawBytes, add);
}

engine::Task WaitForRenderSystem(std::weak_ptr<SdkAppFramework> framework,
                                 std::shared_ptr<ABase::WaitCounter> counter) {
    counter->AddWaitCount();
    while (IsStarting(framework) && !ARenderSystem::isInitialized())
        co_await engine::NextFrame();
    TipCriticalErrorWindow::GuardWithGeneralError([&counter] { counter->RemoveWaitCount(); });
}

} // namespace

std::shared_ptr<SdkAppFramework> SdkAppFramework::Create() {
    auto framework = std::make_shared<SdkAppFramework>();
    Global<Process>().instance = framework;
    if (std::exchange(Global<Process>().firstInitialization, false)) {
        AvatarServerFieldHelper::InitializeFieldInfos();
        RegisterSdkInvokees();
        RegisterWindows();
    }
    return framework;
}

std::shared_ptr<SdkAppFramework> SdkAppFramework::instance() {
    return Global<Process>().instance.lock();
}

Handle<CameraAnimationAdjuster> SdkAppFramework::cameraAdjuster() const {
    return GameInit::instance()->cameraAdjuster;
}

void SdkAppFramework::RegisterSdkInvokees() {
    using namespace SdkInvokes;
    RegisterCommands<User_SetLoginData, AvatarManager_LoadAndBuildMainAvatar, AvatarManager_LoadOtherAvatar,
                     AvatarManager_UnloadOtherAvatar, Avatar_SetProperties, Avatar_GetProperties>();
    RegisterCommands<System_Shutdown, System_SetAppInfoURL, System_GetConfigValueInAppInfo, System_CaptureScreen,
                     System_Gamma, System_DepressRender>();
    RegisterCommands<SpuInfo_LoadSku>();
    RegisterCommands<SceneLoadingState_Enter, SceneLoadingState_Exit, LoadMainAvatarState_Enter,
                     LoadAvatarState_Exit>();
    RegisterCommands<CreateAvatarState_Enter, CreateAvatarState_ServerCreateAvatar>();
    RegisterCommands<StateManager_EnterState, StateManager_ExitState>();
    RegisterCommands<CosmetState_Enter, CosmetState_EnterSubState, CosmetState_ExitSubState, CosmetSubState_TakeOn,
                     SkinState_SetSkinParams, HairState_SetHairBrightness, HairState_SetHairColor>();
    RegisterCommands<MedicalBeautyState_Enter, MedicalBeautyState_SaveToServer, MedicalBeautyState_DeleteAvatar,
                     MedicalBeautyState_EnterParamEditMode, MedicalBeautyState_SetFaceShapeParam,
                     MedicalBeautyState_ResetFaceShapeParam, MedicalBeautyState_ResetBlendShapeGroup,
                     MedicalBeautyState_GetFaceShapeParams, MedicalBeautyState_SetEnableScopedRegionCameraController,
                     MedicalBeautyState_StartCompareBlendShape, MedicalBeautyState_EndCompareBlendShape,
                     MedicalBeautyState_StartCompareControlVertexShape, MedicalBeautyState_EndCompareControlVertexShape,
                     MedicalBeautyState_StartCompareCurveLineWithBlendShape,
                     MedicalBeautyState_EndCompareCurveLineWithBlendShape, MedicalBeautyState_StartCompareAll,
                     MedicalBeautyState_EndCompareAll>();
    RegisterCommands<CloudStationState_Start, CloudStationState_BroadcastShapeParams,
                     CloudStationState_BroadcastPrimaryData, CloudStationState_ModifyOtherAvatar,
                     CloudStationState_ExitOtherModifyMyAvatar, CloudStationState_ExitModifyOtherAvatar>();
    RegisterCommands<System_Quit>();
}

void SdkAppFramework::RegisterWindows() {
    WindowManager& windows = WindowManager::instance();
    windows.RegisterWindow<SceneLoadingState>({}, false, false, false);
    windows.RegisterWindow<LoadAvatarState>({}, false, false, false);
    windows.RegisterWindow<CreateAvatarState>({}, true, true, true);
    windows.RegisterWindow<CosmetState>({}, true, true, true);
    windows.RegisterWindow<MedicalBeautyState>({}, true, true, true);
    windows.RegisterWindow<HomeState>({}, true, true, true);
}

void SdkAppFramework::Start() {
    engine::Gui::Start();
    ContentManager::instance().Initialize();
    StartCameraController();

    const std::weak_ptr<SdkAppFramework> weak = weak_from_this();
    const auto beautyEditorReady = std::make_shared<ABase::WaitCounter>();
    const auto started = std::make_shared<ABase::WaitCounter>();

    LoadStartQueue(beautyEditorReady, started);
    AppMain::StartRoutine(WaitForRenderSystem(weak, beautyEditorReady));

    started->AddWaitCount();
    beautyEditorReady->WaitAll([weak, started] {
        if (IsStarting(weak))
            AModules::BeautyEditor::AsyncInitialize([started](bool /*succeeded*/) { started->RemoveWaitCount(); });
        else
            started->RemoveWaitCount();
    });
    started->WaitAll([weak] {
        if (IsStarting(weak))
            weak.lock()->FinishStart();
    });
}

void SdkAppFramework::StartCameraController() {
    m_cameraController = std::make_shared<CosmeticCameraController>();
    if (const auto adjuster = PlatformRenderDriver::getInstance()->node()->GetComponent<CameraAnimationAdjuster>())
        adjuster->cameraController = m_cameraController;

    const auto gestureCallback = std::make_shared<AppScreenGestureCallback>();
    gestureCallback->previewCameraController = m_cameraController;
    ScreenGestureCallback::defaultCallback() = gestureCallback;
}

void SdkAppFramework::LoadStartQueue(const Counter& beautyEditorReady, const Counter& started) {
    const auto queue = m_startQueue = std::make_shared<AssetLoadQueue>("start queue");
    beautyEditorReady->AddWaitCount();
    QueueArchive(*queue, "be", [beautyEditorReady] { beautyEditorReady->RemoveWaitCount(); });
    queue->Add(std::string(BasicResourceBundle::NameInStreamingAssets), AssetResourceType::GeneralAsset,
               BasicResourceBundle::SetAssetReference);
    QueueArchive(*queue, "sa");
    QueueArchive(*queue, "gf");

    started->AddWaitCount();
    queue->AsyncLoadAll([started] { started->RemoveWaitCount(); });
}

void SdkAppFramework::FinishStart() {
    m_initialized = true;
    LastFrameSceneRT& lastFrame = LastFrameSceneRT::instance();
    lastFrame.setEnabled(false);
    lastFrame.setPauseSceneRender(false);
    if (WindowManager::instance().forgroundMainWindowAs<SceneLoadingState>())
        SceneLoadingState::OnSceneLoaded();
    SdkClient::On3DInitialized();
    m_startQueue->Clear();
}

void SdkAppFramework::Update() {
    if (const auto controller = cameraController())
        controller->Update();
    WindowManager::instance().Update();
    ContentManager::instance().Update();
}

void SdkAppFramework::LateUpdate() {
    WindowManager::instance().LateUpdate();
}

void SdkAppFramework::OnApplicationFocus(bool hasFocus) {
    WindowManager::instance().OnApplicationFocus(hasFocus);
    SdkClient::OnApplicationFocus(hasFocus);
}

void SdkAppFramework::OnApplicationPause(bool pauseStatus) {
    WindowManager::instance().OnApplicationPause(pauseStatus);
    SdkClient::OnApplicationPause(pauseStatus);
}

void SdkAppFramework::Shutdown() {
    m_initialized = false;
    if (m_startQueue)
        m_startQueue->Clear();
    WindowManager::instance().CloseAll();
    if (const auto controller = std::exchange(m_cameraController, nullptr))
        controller->Stop();
    ECUser::instance().Reset();
    ECAvatarManager::Shutdown();
    ECHelper::Shutdown();
    AContent::LocalContentTable::CheckUnloadIdleContent(true);
    BasicResourceBundle::Shutdown();
    ContentManager::instance().Shutdown();
    ScreenGestureCallback::defaultCallback() = nullptr;
    engine::Gui::Shutdown();
}

} // namespace SdkApp
