#pragma once

#include "engine/base/Object.h"

#include <memory>

class CameraAnimationAdjuster;
class IAvatarCameraController;

/// The framework that runs the states, as they and the host's commands see it. The application object installs the
/// one that it runs, for as long as it runs it. Main thread only.
class IAppFramework {
public:
    /// Null before start-up, after a shutdown and once the application has quit.
    static std::shared_ptr<IAppFramework> running();
    static void setRunning(const std::shared_ptr<IAppFramework>& framework);

    virtual ~IAppFramework() = default;

    virtual std::shared_ptr<IAvatarCameraController> cameraController() const = 0;
    /// From the end of the 3D start-up until the framework shuts down.
    virtual bool isInitialized() const = 0;
    /// The scene's camera poses; empty when the scene has none.
    virtual engine::Handle<CameraAnimationAdjuster> cameraAdjuster() const = 0;
};
