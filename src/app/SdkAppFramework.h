#pragma once

#include "app/AppFrameworkBase.h"

class AssetLoadQueue;

namespace ABase {
class WaitCounter;
}

namespace SdkApp {

/// Registers the host's commands and the states, runs the 3D start-up and hands every frame to the states and
/// services. One for each start-up. Main thread only.
class SdkAppFramework final : public AppFrameworkBase, public std::enable_shared_from_this<SdkAppFramework> {
public:
    /// The first one in the process also builds the shared tables and makes the registrations.
    static std::shared_ptr<SdkAppFramework> Create();
    /// The one last created, for as long as it lives.
    static std::shared_ptr<SdkAppFramework> instance();

    bool isInitialized() const override { return m_initialized; }
    engine::Handle<CameraAnimationAdjuster> cameraAdjuster() const override;

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void Shutdown() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool pauseStatus) override;

private:
    using Counter = std::shared_ptr<ABase::WaitCounter>;

    static void RegisterSdkInvokees();
    static void RegisterWindows();

    void StartCameraController();
    void LoadStartQueue(const Counter& beautyEditorReady, const Counter& started);
    void FinishStart();

    bool m_initialized = false;
    /// Holds what start-up has loaded until start-up ends.
    std::shared_ptr<AssetLoadQueue> m_startQueue;
};

} // namespace SdkApp
