#pragma once

#include "app/AppFrameworkBase.h"
#include "core/Json.h"
#include "core/MainThreadWork.h"
#include "core/Types.h"
#include "engine/base/Task.h"
#include "engine/platform/Application.h"
#include "render/InterfaceCameras.h"

#include <mutex>
#include <optional>
#include <string>

class GameInit;

/// The application object: one for each start-up. It attaches to the host, fetches and applies the server
/// configuration, and drives the framework. Main thread only.
class AppMain : public std::enable_shared_from_this<AppMain> {
public:
    /// The heavy work that the main thread takes on in one frame.
    static constexpr int kHeavyWorkBudget = MainThreadWork::kHeavyWorkBudget;
    static constexpr engine::RuntimePlatform runtimePlatform() { return engine::Application::platform(); }

    /// Null before start-up and after a shutdown.
    static std::shared_ptr<AppMain> instance();
    static void InitializeApp(const Handle<GameInit>& appHolder);
    static void Shutdown();

    /// The server configuration, a JSON object; null until it has been fetched. It survives a shutdown.
    static std::shared_ptr<const Json> appConfig();

    static bool CanDoMoreMainThreadHeavyWork();
    static void AddMainThreadHeavyWork(int units);

    /// Runs a task on the start-up component, so that it outlasts a shutdown.
    static engine::TaskHandle StartRoutine(engine::Task routine);
    /// Runs `callback` once, after so much scaled time. What it throws raises the critical error box.
    static engine::TaskHandle AddDelayedWork(Action callback, float seconds);

    const Handle<GameInit>& appHolder() const { return m_appHolder; }
    /// Null once the application has quit.
    std::shared_ptr<AppFrameworkBase> appframeWork() const { return m_framework; }

    using Interface = InterfaceCameras;
    static Handle<engine::Camera> MainUICamera() { return InterfaceCameras::MainUICamera(); }
    static Handle<engine::Camera> WorldUICamera() { return InterfaceCameras::WorldUICamera(); }
    static bool IsVREnabled() { return InterfaceCameras::IsVREnabled(); }

    /// Runs `work` at the end of the next update. Any thread may ask.
    void AddWorkDuringUpdate(Action work);

    void Update();
    void LateUpdate();
    void OnApplicationFocus(bool hasFocus);
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

private:
    void Start(const Handle<GameInit>& appHolder);
    void FetchConfig();
    void OnConfigLoaded(const std::optional<std::string>& text);
    void StartFramework();
    void DispatchWorkQueueDuringUpdate();
    void ShutdownFramework();
    void Destroy();

    Handle<GameInit> m_appHolder;
    std::shared_ptr<AppFrameworkBase> m_framework;
    /// From the start of the teardown; whatever was under way stops when it sees this.
    bool m_destroyed = false;

    std::mutex m_workQueueMutex;
    std::vector<Action> m_workQueue;
};
