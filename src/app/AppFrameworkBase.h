#pragma once

#include "states/IAppFramework.h"

/// What the application object needs of the layer that holds the states, commands and services.
class AppFrameworkBase : public IAppFramework {
public:
    std::shared_ptr<IAvatarCameraController> cameraController() const override { return m_cameraController; }
    bool isInitialized() const override { return false; }

    /// Once the server configuration has been applied.
    virtual void Start() {}
    /// Only while the framework is initialised.
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void Shutdown() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*pauseStatus*/) {}

protected:
    std::shared_ptr<IAvatarCameraController> m_cameraController;
};
