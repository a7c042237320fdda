/*
 * Carries the application from start-up to teardown. InitializeApp publishes the instance and runs
 * Start, which attaches the host, handles its waiting events and then uses the held server
 * configuration or fetches one. OnConfigLoaded applies it and asks for the asset-info table, whose
 * arrival starts the framework. After that Update and LateUpdate drive the framework each frame.
 * Shutdown takes everything down in a fixed order, and m_destroyed tells start-up work still under
 * way to stop.
 */
#include "app/AppMain.h"

#include "app/AudioManager.h"
#include "app/GameInit.h"
#include "app/ServerConfig.h"
#include "avatar/BoneHashNameHelper.h"
#include "avatar/spring/SpringHair.h"
#include "avatar/strand/HairSimManager.h"
#include "content/ContentBase.h"
#include "content/assets/AssetCache.h"
#include "content/assets/AssetManager.h"
#include "content/assets/SimpleWebFileLoader.h"
#include "core/AppConfig.h"
#include "core/ConfigManager.h"
#include "core/JsonValueUtil.h"
#include "engine/platform/Preferences.h"
#include "host/PageEventHub.h"
#include "host/SdkClient.h"
#include "net/NetClient.h"
#include "shaping/HeelGrades.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

#include <nlohmann/json.hpp>

#include <filesystem>

using TipCriticalErrorWindow::ActionType;

namespace {

constexpr const char* kContentVersionPreference = "localContentCacheAppVersion";

struct Process {
    std::shared_ptr<AppMain> instance;
};

/// The server may ask for the content cache to be wiped once by each new content version.
void CheckContentCache(const Json& config) {
    const std::string& version = ConfigManager::instance().runtimePlatformData().CorvantaVersion;
    // This version has been dealt with, so a wipe flag that the server still sends does not empty
    // the cache at each start.
    if (version == engine::Preferences::GetString(kContentVersionPreference))
        return;

    const auto flags = config.find("clearFlags");
    // Looks for the word anywhere in the string, so "shader,content" asks for a wipe too. A
    // missing flag, or one that is not a string, asks for none.
    if (flags != config.end() && flags->is_string() && flags->get<std::string>().find("content") != std::string::npos) {
        try {
            const std::string folder = ContentBase::contentCacheFolderPath();
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
        } catch (const std::exception& error) {
            Log::Error("Failed to remove Content Cache:{}", error.what());
        }
    }
    // Stored whether or not a wipe was asked for or succeeded: the question comes up again when
    // the version changes.
    engine::Preferences::SetString(kContentVersionPreference, version);
}

} // namespace

std::shared_ptr<AppMain> AppMain::instance() {
    return Global<Process>().instance;
}

std::shared_ptr<const Json> AppMain::appConfig() {
    return AppConfig::serverConfig();
}

bool AppMain::CanDoMoreMainThreadHeavyWork() {
    return MainThreadWork::CanDoMoreHeavyWork();
}

void AppMain::AddMainThreadHeavyWork(int units) {
    MainThreadWork::AddHeavyWork(units);
}

engine::TaskHandle AppMain::StartRoutine(engine::Task routine) {
    return MainThreadWork::StartRoutine(std::move(routine));
}

engine::TaskHandle AppMain::AddDelayedWork(Action callback, float seconds) {
    return MainThreadWork::AddDelayedWork(std::move(callback), seconds);
}

// The instance is published before Start, so that code run by the host's events can find it
// through instance(). It has to be held by a shared pointer by then, because FetchConfig and
// OnConfigLoaded take weak and shared pointers from it.
void AppMain::InitializeApp(const Handle<GameInit>& appHolder) {
    const auto app = std::make_shared<AppMain>();
    Global<Process>().instance = app;
    app->Start(appHolder);
}

void AppMain::Start(const Handle<GameInit>& appHolder) {
    m_appHolder = appHolder;
    NetClient::Initialize();
    m_framework = GameInit::CreateAppframework();
    IAppFramework::setRunning(m_framework);
    SdkApp::SdkClient::AttachContext();
    // Takes the host's configuration URL, or its shutdown.
    PageEventHub::ReadAndDispatchPageEvents();
    // One of the events may have called Shutdown, which has then torn down what was set up above.
    // The pointer that InitializeApp holds keeps this object alive until Start returns.
    if (m_destroyed)
        return;

    BoneHashNameHelper::Init();
    AudioManager::Initialize();
    if (HeelHeightQuery::instance().isEmpty())
        HeelHeightQuery::instance().LoadConfig("Config/heel_height.json");
    if (const Handle<HairSim::HairSimManager> hair = HairSim::HairSimManager::instance()) {
        hair->setEnabled(true);
        // Only the mesh-bound parts of strand hair are shown; a scene of its own may switch strands on.
        hair->m_strand_opened = false;
    }
    // The configuration survives a shutdown, so a second start in the same process skips the
    // download. The empty argument means that the held one is to be used.
    if (appConfig())
        OnConfigLoaded(std::nullopt);
    else
        FetchConfig();
}

void AppMain::FetchConfig() {
    const std::string& hostUrl = AssetManager::appInfoUrl();
    const std::string url =
        hostUrl.empty() ? ConfigManager::instance().runtimePlatformData().appInfoConfigURL : hostUrl;
    // Holds the application weakly, so that a slow download does not keep it alive. The flag is
    // checked as well, since someone else may still hold a pointer after the shutdown.
    const auto apply = [weak = weak_from_this()](const std::optional<std::string>& text) {
        const std::shared_ptr<AppMain> app = weak.lock();
        if (!app || app->m_destroyed)
            return;
        try {
            app->OnConfigLoaded(text);
        } catch (...) {
            // Like an empty answer: the next start may find the server healthy.
            TipCriticalErrorWindow::ShowCurrentError("NetGeneralError", ActionType::Relogin_QuitApp);
        }
    };
    AModules::SimpleWebFileLoader::AsyncLoadTextFile(url, apply);
}

// Takes the downloaded text, or nothing. Text replaces the held configuration; nothing is accepted
// when one is held already, and otherwise raises the error box and ends the start-up here.
void AppMain::OnConfigLoaded(const std::optional<std::string>& text) {
    if (text) {
        auto parsed = std::make_shared<const Json>(JsonValueUtil::Parse(*text));
        // JSON of another kind, such as an array, is stored as null, so that appConfig() gives
        // either an object or nothing.
        AppConfig::setServerConfig(parsed->is_object() ? std::move(parsed) : nullptr);
    } else if (!appConfig()) {
        Log::Error("The server configuration came empty or not as text.");
        return TipCriticalErrorWindow::ShowMe({}, BootStringTable::Get("NetGeneralError"), ActionType::Relogin_QuitApp);
    }

    // Keeps the JSON alive for as long as `config` refers into it, even if the stored
    // configuration is replaced meanwhile.
    const std::shared_ptr<const Json> held = appConfig();
    const Json& config = Require(held, "The server configuration's JSON object");
    const ServerConfig read = ReadServerConfig(config);
    AssetManager::setResServerUrl(read.resServerUrl);
    Require(NetClient::instance(), "The network client").setLogicURL(read.logicUrl);
    // Without the checksum the table is not requested, so the framework does not start.
    if (!read.resourceCrc)
        return Log::Error("resource/resource_crc is not found in config. they are integer.");

    // A wipe has to be over before the loading below begins.
    CheckContentCache(config);
    // This callback holds the application strongly, unlike the one in FetchConfig. If a shutdown
    // comes first, the framework is null by then and is not started.
    AssetCache::AsyncLoadAssetInfoTable(read.latestVersion, *read.resourceVersion, *read.resourceCrc,
                                        [self = shared_from_this()] { self->StartFramework(); });
}

void AppMain::StartFramework() {
    TipCriticalErrorWindow::GuardWithGeneralError([this] {
        // The table is restricted before the framework starts, so that the framework's first
        // requests already meet it that way.
        Require(AssetCache::assetInfoTable(), "The asset-info table").ForceOnlyStreamingAssets();
        if (const auto framework = appframeWork())
            framework->Start();
    });
}

void AppMain::AddWorkDuringUpdate(Action work) {
    const std::scoped_lock lock(m_workQueueMutex);
    m_workQueue.push_back(std::move(work));
}

// The budget is renewed first, so that the work of this frame draws on a fresh one. Queued work
// comes last and runs even while the framework is not yet initialised.
void AppMain::Update() {
    MainThreadWork::RenewHeavyWorkBudget();
    AssetManager::Update();
    if (const auto framework = appframeWork(); framework && framework->isInitialized())
        framework->Update();
    DispatchWorkQueueDuringUpdate();
}

void AppMain::DispatchWorkQueueDuringUpdate() {
    std::unique_lock lock(m_workQueueMutex);
    // The queue is emptied under the lock but run without it. Work may therefore queue more work
    // without blocking on the mutex, and what it adds waits for the next update.
    const std::vector<Action> taken = std::exchange(m_workQueue, {});
    lock.unlock();
    for (const Action& work : taken)
        work();
}

void AppMain::LateUpdate() {
    if (const auto framework = appframeWork())
        framework->LateUpdate();
}

void AppMain::OnApplicationFocus(bool hasFocus) {
    if (const auto framework = appframeWork())
        framework->OnApplicationFocus(hasFocus);
}

void AppMain::OnApplicationPause(bool paused) {
    if (const auto framework = appframeWork())
        framework->OnApplicationPause(paused);
}

// Leaves the instance in place and m_destroyed unset, so a later Shutdown still runs Destroy,
// which then finds no framework to close.
void AppMain::OnApplicationQuit() {
    SpringDynamics::SpringHairPool::OnApplicationQuit();
    ShutdownFramework();
    AssetCache::Shutdown();
}

void AppMain::ShutdownFramework() {
    // Still the application's while it shuts down: the states ask it for the camera controller as they close.
    if (const auto framework = appframeWork())
        Log::Guard("AppMain.ShutdownFramework", [&framework] { framework->Shutdown(); });
    m_framework = nullptr;
    IAppFramework::setRunning(nullptr);
}

// The flag is set before the teardown, because Destroy dispatches host events and one of them may
// ask for a shutdown again. The instance is cleared last, so that code called during the teardown
// can still reach it.
void AppMain::Shutdown() {
    const std::shared_ptr<AppMain> app = instance();
    if (!app || std::exchange(app->m_destroyed, true))
        return;
    app->Destroy();
    Global<Process>().instance = nullptr;
}

// The network client stops first, then the host is detached and its queued events are handled
// while the framework still exists. The asset classes go after the framework that was started on
// them.
void AppMain::Destroy() {
    if (NetClient* client = NetClient::instance())
        Log::Guard("AppMain.Destroy", [client] { client->Shutdown(); });
    // Neither the host nor what it has queued may cut the teardown short.
    Log::Guard("AppMain.Destroy", SdkApp::SdkClient::DetachContext);
    Log::Guard("AppMain.Destroy", PageEventHub::ReadAndDispatchPageEvents);
    ShutdownFramework();
    AssetManager::Shutdown();
    AssetCache::Shutdown();
}
