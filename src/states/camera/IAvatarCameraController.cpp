#include "states/camera/IAvatarCameraController.h"

#include "engine/graphics/Camera.h"
#include "engine/scene/Node.h"
#include "render/PlatformRenderDriver.h"

void CameraControllerOptions::Reset() {
    const Handle<engine::Camera> camera = GetMainCamera();
    for (CameraInfo* info : {&farCameraInfo, &nearCameraInfo}) {
        info->enabled = false;
        info->lookFromPosition = camera ? camera->node()->position() : Vec3(0);
        info->lookAtPosition = {0, 1.6222f, -0.186f};
    }
    options.clear();
}

Handle<engine::Camera> GetMainCamera() {
    return PlatformRenderDriver::getInstance()->peekMainCamera();
}

std::optional<Vec3> PickViewPlane(const Node& camera, Vec3 point) {
    const float distance = glm::dot(point - camera.position(), camera.forward());
    return distance > 0 ? std::optional(camera.position() + camera.forward() * distance) : std::nullopt;
}
