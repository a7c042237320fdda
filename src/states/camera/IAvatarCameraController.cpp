/*
 * This code is the groundwork that camera controllers share: default view options, the bookkeeping
 * of locks and gesture registration, and the geometry between screen, rays and planes. A
 * controller passes its own weak pointer to the locking calls and resets its state when the answer
 * is true. The two plane helpers report a miss as an empty optional.
 */
#include "states/camera/IAvatarCameraController.h"

#include "engine/base/Time.h"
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

bool GestureListening::Lock(const std::weak_ptr<engine::GestureListener>& listener) {
    // A nested lock answers false, because the first one already took the listener out and Listen
    // finds nothing to change.
    return ++m_lockCount > 0 && Listen(listener, false);
}

bool GestureListening::Unlock(const std::weak_ptr<engine::GestureListener>& listener, bool attached) {
    return --m_lockCount <= 0 && attached && Listen(listener, true);
}

bool GestureListening::Listen(const std::weak_ptr<engine::GestureListener>& listener, bool listening) {
    if (std::exchange(m_registered, listening) == listening)
        return false;
    if (listening)
        engine::GestureRecognizer::instance().AddListener(listener);
    else
        engine::GestureRecognizer::instance().RemoveListener(listener.lock().get());
    return true;
}

Handle<engine::Camera> GetMainCamera() {
    return PlatformRenderDriver::getInstance()->peekMainCamera();
}

Vec3 ProjectToScreen(const Mat4& worldToCamera, const Mat4& projection, const engine::Rect& pixels, Vec3 point) {
    const Vec3 inView = engine::TransformPoint(worldToCamera, point);
    // Projected coordinates run from -1 to 1: 0.5 becomes 0.75, which is pixel 750 in a rectangle
    // 1000 wide that starts at 0.
    const Vec2 inViewport = Vec2(engine::ProjectPoint(projection, inView)) * 0.5f + 0.5f;
    // The view looks down its -z.
    return {pixels.x + inViewport.x * pixels.width, pixels.y + inViewport.y * pixels.height, -inView.z};
}

std::optional<Vec3> PickViewPlane(const Node& camera, Vec3 point) {
    const float distance = glm::dot(point - camera.position(), camera.forward());
    return distance > 0 ? std::optional(camera.position() + camera.forward() * distance) : std::nullopt;
}

std::optional<Vec3> RaycastPlane(const engine::Ray& ray, Vec3 point, Vec3 normal) {
    const float along = glm::dot(ray.direction, normal);
    if (std::abs(along) < 1e-6f)
        return std::nullopt;
    const float distance = glm::dot(point - ray.origin, normal) / along;
    return distance >= 0 ? std::optional(ray.origin + ray.direction * distance) : std::nullopt;
}

float TakeInputDeltaTime(float& lastInputTime) {
    const float now = engine::Time::time();
    if (lastInputTime < 0)
        lastInputTime = now - engine::Time::deltaTime();
    // Under 0.0001 seconds the kept time stays, so the next event measures from the same start.
    // From 2.00 to 2.02 it answers 0.02 and keeps 2.02.
    return now - lastInputTime < 0.0001f ? -1 : now - std::exchange(lastInputTime, now);
}
