/*
 * Wraps the C interface of the native library: start-up gives it callbacks and the asset folders,
 * frame updates give it the time, and shutdown goes through it in two calls. One flag, passed on
 * to the engine as well, decides whether an update first drains background work. A failed update
 * becomes an error box here rather than an exception.
 */
#include "app/TessilEnvironment.h"

#include "avatar/AvatarHelper.h"
#include "content/assets/AssetManager.h"
#include "engine/base/Task.h"
#include "engine/base/ThreadPool.h"
#include "engine/platform/Application.h"
#include "host/SdkClient.h"
#include "io/AResourceManager.h"
#include "render/ARenderSystem.h"
#include "tessil/api/core.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

namespace TessilEnvironment {

void Initialize(const std::string& appName) {
    void* activity = SdkApp::SdkClient::GetCurrentActivity();
    if (!activity)
        throw engine::NullReferenceError("The host has no activity.");
    engine::Application::host().initialize(activity);

    // Both callbacks are set before the library starts, so that they are in place for what it
    // reports while initializing.
    TessilEnvironment_SetLogCallback([](const char* line) { Log::Write(Log::Level::Error, line); });
    TessilEnvironment_SetQuitCallback([] { Log::Guard("TessilEnvironment.QuitApp", engine::Application::Quit); });
    TessilEnvironment_Initialize(appName.c_str(), AssetManager::persistDir().c_str(),
                                 AssetManager::appDataDir().c_str(), AssetManager::streamingAssetsDir().c_str(),
                                 AssetManager::tmpDir().c_str(), 1);
    ARenderSystem::Initialize();
    AvatarHelper::Initialize();
}

namespace {
bool g_waitForWork = false;
}

void SetWaitForWork(bool on) {
    g_waitForWork = on;
    engine::SetWaitForWorkers(on);
}

void WaitForWork() {
    if (!g_waitForWork)
        return;
    // A job may start a transfer, and a transfer's end is handed to the library's own jobs.
    for (bool waited = true; waited;) {
        waited = engine::ThreadPool::WaitIdle();
        // The library's call stands left of the ||, so it runs on each pass even when the workers
        // were busy. The loop ends only after a pass in which neither side had to wait.
        waited = TessilEnvironment_WaitIdle() || waited;
    }
}

void UpdateFrame(float curTime, float deltaTime) {
    WaitForWork();
    if (TessilEnvironment_UpdateFrame(curTime, deltaTime))
        return;
    // Given for both of the box's callbacks: it adds no step of its own and runs the completion at
    // once.
    const auto complete = [](const Action& completion) { completion(); };
    TipCriticalErrorWindow::ShowMe({}, BootStringTable::Get("MemoryError"), TipCriticalErrorWindow::ActionType::QuitApp,
                                   complete, complete);
}

void Shutdown(bool clearEverything) {
    AModules::AResourceManager::Shutdown(clearEverything);
    TessilEnvironment_Shutdown(clearEverything ? 1 : 0);
}

void PostShutdown() {
    TessilEnvironment_PostShutdown();
}

void QuitApp() {
    TessilEnvironment_QuitApp();
}

void CompactMemory() {
    TessilEnvironment_CompactMemory();
}

} // namespace TessilEnvironment
