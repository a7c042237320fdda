#pragma once

#include "core/ModuleShutdown.h"
#include "engine/base/Global.h"
#include "engine/scene/Component.h"

#include <memory>
#include <optional>
#include <string>

class AppFrameworkBase;
class CameraAnimationAdjuster;

/// The scene component through which the engine drives the module: it starts it, pumps it every frame and tears it
/// down. A resume after a shutdown starts it again.
class GameInit : public engine::Component {
public:
    /// What survives a shutdown and a resume.
    struct State {
        bool FirstInitialization = true;
        bool Initialized = false;
        bool IsShutdownClearEverything = false;
        engine::Handle<GameInit> Instance;
    };

    static engine::Handle<GameInit> instance() { return engine::Global<State>().Instance; }
    static bool isInitialized() { return engine::Global<State>().Initialized; }
    /// True from a shutdown request until the next start-up. Asynchronous steps test it before they go on.
    static bool isShutdowning() { return ModuleShutdown::isShutdowning(); }
    /// None without a component.
    static std::optional<std::string> GetLanguage();

    GameInit();

    void Initialize();
    /// Tears down at once, or else at the start of the next frame. A request from inside the teardown does nothing.
    void Shutdown(bool immediate, bool clearEverything);
    void DoShutdown();

    static std::shared_ptr<AppFrameworkBase> CreateAppframework();

    // Set by the scene.

    /// Activated by every start-up.
    engine::Handle<engine::Node> PreloaderWindow;
    engine::Handle<engine::Node> SystemFont;
    /// Without a name there is no application object.
    std::string appName;
    bool hintEnableVR = false;
    std::string language = "Chinese";
    /// Ends start-up after the main render camera.
    bool depressAvatarApp = false;
    engine::Handle<CameraAnimationAdjuster> cameraAdjuster;

private:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    void InitializeProcess() const;

    bool m_tearingDown = false;
};
