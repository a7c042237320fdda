#include "app/GameInit.h"

#include "app/AppMain.h"
#include "app/SdkAppFramework.h"
#include "app/SystemCapabilities.h"
#include "app/TessilEnvironment.h"
#include "avatar/AvatarHelper.h"
#include "avatar/TestFaceMotion.h"
#include "content/assets/AssetManager.h"
#include "core/AppConfig.h"
#include "core/AsyncRequestBase.h"
#include "core/ConfigManager.h"
#include "core/EngineHelper.h"
#include "core/MainThreadWork.h"
#include "document/TextureFamily.h"
#include "document/TextureSaver.h"
#include "engine/base/ThreadPool.h"
#include "engine/base/Time.h"
#include "engine/platform/Device.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Node.h"
#include "host/PageEventHub.h"
#include "net/WebRequest.h"
#include "render/MainSceneRTCamera.h"
#include "render/OITManager.h"
#include "states/AvatarCloudStation.h"
#include "ui/BootStringTable.h"
#include "ui/InstallHostBoxes.h"
#include "ui/TipCriticalErrorWindow.h"

using TipCriticalErrorWindow::GuardWithGeneralError;

namespace {

GameInit::State& state() {
    return Global<GameInit::State>();
}

/// Routines run on the component, so that they outlast a shutdown.
void Install(GameInit* component) {
    state().Instance = component;
    MainThreadWork::setRoutineOwner(state().Instance);
    MainThreadWork::setDelayedWorkFailure([] {
        Log::Exception("AppMain.AddDelayedWork");
        TipCriticalErrorWindow::ShowMe({}, BootStringTable::Get("GeneralError"),
                                       TipCriticalErrorWindow::ActionType::QuitApp);
    });
}

/// For the steps after which the module cannot go on, and no box would be answered.
void QuitOnError(std::string_view where, const Action& step) {
    try {
        step();
    } catch (...) {
        Log::Exception(where);
        engine::Application::Quit();
    }
}

} // namespace

GameInit::GameInit() {
    if (!state().Instance)
        Install(this);
}

std::optional<std::string> GameInit::GetLanguage() {
    return instance() ? std::optional(instance()->language) : std::nullopt;
}

std::shared_ptr<AppFrameworkBase> GameInit::CreateAppframework() {
    return SdkApp::SdkAppFramework::Create();
}

void GameInit::Start() {
    if (!isInitialized())
        Initialize();
}

void GameInit::Initialize() {
    Log::Info("Corvanta SDK Initialing. ver:{}", engine::Application::version());
    Install(this);
    AppConfig::setAppName(appName);
    state().Initialized = true;
    ModuleShutdown::setShutdowning(false);
    if (std::exchange(state().FirstInitialization, false))
        InitializeProcess();

    TessilEnvironment::Initialize(appName);
    MainSceneRTCamera::Initialize();
    engine::Time::setTimeScale(1);
    if (depressAvatarApp)
        return;

    GuardWithGeneralError([this] {
        if (PreloaderWindow)
            PreloaderWindow->SetActive(true);
        if (!appName.empty())
            AppMain::InitializeApp(this);
    });
}

void GameInit::InitializeProcess() const {
    InstallHostBoxes();
    const int processors = engine::Device::processorCount();
    if (engine::ThreadPool::SetMinThreads(processors / 2))
        engine::ThreadPool::SetMaxThreads(processors);
    SystemCapabilities::Initialize();
    ConfigManager::instance().LoadConfig(appName);
    AssetManager::Initialize();
}

void GameInit::Update() {
    GuardWithGeneralError([this] {
        if (isInitialized() && isShutdowning())
            DoShutdown();
        if (AppMain::instance())
            PageEventHub::ReadAndDispatchPageEvents();
        TessilEnvironment::UpdateFrame(engine::Time::time(), engine::Time::deltaTime());
        if (const auto app = AppMain::instance())
            app->Update();
    });
}

void GameInit::LateUpdate() {
    if (const auto app = AppMain::instance())
        GuardWithGeneralError([&app] { app->LateUpdate(); });
}

void GameInit::Shutdown(bool immediate, bool clearEverything) {
    if (m_tearingDown)
        return;
    ModuleShutdown::setShutdowning(true);
    state().IsShutdownClearEverything = clearEverything;
    if (immediate)
        DoShutdown();
}

void GameInit::DoShutdown() {
    if (std::exchange(m_tearingDown, true))
        return;
    const bool clearEverything = state().IsShutdownClearEverything;
    const Action steps[] = {
        AppMain::Shutdown,
        TestFaceMotion::Shutdown,
        [] { SdkApp::AvatarCloudStation::instance().Shutdown(); },
        AAsyncRequest::AsyncRequestBase::Shutdown,
        ANet::WebRequest::Shutdown,
        AModules::TextureFamily::Shutdown,
        AModules::TextureSaver::Shutdown,
        OITManager::Shutdown,
        [clearEverything] { TessilEnvironment::Shutdown(clearEverything); },
        MainSceneRTCamera::Shutdown,
        EngineHelper::Shutdown,
        [clearEverything] { AvatarHelper::Shutdown(clearEverything); },
    };
    // No box can be raised now, and a step that fails must not leave the module half alive.
    for (const Action& step : steps)
        Log::Guard("GameInit.DoShutdown", step);
    state().Initialized = false;
    m_tearingDown = false;
}

void GameInit::OnApplicationPause(bool paused) {
    if (!paused && !isInitialized())
        return QuitOnError("GameInit.Initialize", [this] { Initialize(); });

    if (const auto app = AppMain::instance())
        QuitOnError("GameInit.OnApplicationPause", [&] { app->OnApplicationPause(paused); });
    AssetManager::GarbageCollection(GCLevel::Heavy, false);
}

void GameInit::OnApplicationFocus(bool hasFocus) {
    if (const auto app = AppMain::instance())
        Log::Guard("GameInit.OnApplicationFocus", [&] { app->OnApplicationFocus(hasFocus); });
}

void GameInit::OnApplicationQuit() {
    // Whatever is still under way must stop, and raise no box that nobody will answer.
    ModuleShutdown::setShutdowning(true);
    QuitOnError("GameInit.OnApplicationQuit", [] {
        if (const auto app = AppMain::instance())
            app->OnApplicationQuit();
        TessilEnvironment::Shutdown(false);
        TessilEnvironment::PostShutdown();
        engine::Preferences::Save();
    });
}

void GameInit::OnDestroy() {
    ModuleShutdown::setShutdowning(true);
    m_tearingDown = true;
    QuitOnError("GameInit.OnDestroy", [] {
        AppMain::Shutdown();
        TessilEnvironment::PostShutdown();
    });
}
