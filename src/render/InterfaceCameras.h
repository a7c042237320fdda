#pragma once

#include "engine/base/Global.h"
#include "engine/base/Object.h"

namespace engine {
class Camera;
}

/// A Global: the cameras of the interface around the scene. The host draws the whole interface, so the module's own
/// scene leaves this as it is.
struct InterfaceCameras {
    engine::Handle<engine::Camera> mainCamera;
    engine::Handle<engine::Camera> worldCamera;
    bool stereo = false;

    static engine::Handle<engine::Camera> MainUICamera() { return engine::Global<InterfaceCameras>().mainCamera; }
    static engine::Handle<engine::Camera> WorldUICamera() { return engine::Global<InterfaceCameras>().worldCamera; }
    static bool IsVREnabled() { return engine::Global<InterfaceCameras>().stereo; }
};
