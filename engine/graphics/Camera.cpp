/*
 * Keeps a camera's settings, derives its matrices and pixel rectangle from them on demand, and
 * runs its render. Enabled cameras, observers and the skybox live in the global RenderLists, which
 * OnEnable and OnDisable keep up to date. A render goes through the pre-render hooks, Draw, the
 * post-render hooks, the observers and the image hooks, in that order. Hooks may switch targets,
 * render other cameras or destroy this one, so the target is activated again before each later
 * hook and the camera is checked for destruction along the way.
 */
#include "engine/graphics/Camera.h"

#include "engine/base/Global.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/gl/DrawList.h"
#include "engine/graphics/gl/RenderLists.h"
#include "engine/scene/Node.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine {
namespace {

/// A perspective projection with its near plane at 0 has no depth.
constexpr float kNearestPerspectivePlane = 1e-4f;

gl::RenderLists& lists() {
    return Global<gl::RenderLists>();
}

/// Calls those of the components that are enabled and are a `Hook`. They come as a copy, since a hook may change the
/// list.
template <class Hook, class Call>
void CallHooks(std::vector<Handle<Component>> components, Call call) { // NOLINT(performance-unnecessary-value-param)
    for (const Handle<Component>& component : components) {
        // Hooks are a second base class beside Component, so a cross-cast finds them. It gives
        // null for a destroyed component's empty handle and for components without the hook.
        auto* hook = dynamic_cast<Hook*>(component.get());
        if (hook && component->isActiveAndEnabled())
            call(*hook);
    }
}

/// Marks a camera as rendering, and puts the target and the view back when its render ends, however it ends.
class RenderScope {
public:
    explicit RenderScope(bool& rendering) : m_rendering(rendering) { m_rendering = true; }
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;
    ~RenderScope() {
        // This body runs before the members are destroyed, so the view is put back first and
        // m_target then restores the target and viewport.
        gl::Pipeline::instance().SetView(m_view);
        m_rendering = false;
    }

private:
    bool& m_rendering;
    // Taken when the scope is built, before the camera sets its own view.
    gl::View m_view = gl::Pipeline::instance().view();
    Graphics::TargetScope m_target{nullptr};
};

/// Width and height twice over, to scale a rectangle.
Vec4 TargetExtent(const Handle<RenderTexture>& texture) {
    const Vec2 size = texture ? Vec2(texture->width(), texture->height()) : Vec2(Screen::width(), Screen::height());
    return {size, size};
}

} // namespace

Handle<Camera> Camera::main() {
    const auto& cameras = lists().cameras;
    // Takes the first match in the list's order, so with several tagged cameras that order
    // decides.
    const auto found = std::ranges::find_if(
        cameras, [](const Handle<Camera>& camera) { return camera->node()->tag() == "MainCamera"; });
    return found == cameras.end() ? nullptr : *found;
}

void Camera::AddObserver(Handle<Component> observer) {
    // Removing first keeps an observer from being listed twice; adding it again moves it to the
    // end.
    RemoveObserver(observer);
    lists().observers.push_back(observer);
}

void Camera::RemoveObserver(const Handle<Component>& observer) {
    // Handles whose object is gone are dropped on the same pass.
    std::erase_if(lists().observers, [&](const Handle<Component>& listed) { return !listed || listed == observer; });
}

void Camera::OnEnable() {
    lists().cameras.emplace_back(this);
}
void Camera::OnDisable() {
    std::erase(lists().cameras, Handle<Camera>(this));
}

Rect Camera::pixelRect() const {
    // A viewport of (0.5, 0, 0.5, 1) on a target of 1920 by 1080 gives (960, 0, 960, 1080).
    // Position and size are rounded separately.
    const Vec4 pixels = glm::round(m_settings.viewport * TargetExtent(targetTexture()));
    return {pixels.x, pixels.y, pixels.z, pixels.w};
}

void Camera::setPixelRect(const Rect& pixels) {
    // Stored as fractions, so the rectangle follows the target's size: 200 pixels of 800 are kept
    // as 0.25 and become 400 on a target 1600 wide. Negative sizes become 0.
    m_settings.viewport = Vec4(pixels.x, pixels.y, std::max(pixels.width, 0.0f), std::max(pixels.height, 0.0f)) /
                          TargetExtent(targetTexture());
}

int Camera::pixelWidth() const {
    return static_cast<int>(pixelRect().width);
}
int Camera::pixelHeight() const {
    return static_cast<int>(pixelRect().height);
}

float Camera::aspect() const {
    const Rect pixels = pixelRect();
    // Each side counts as at least one pixel, so an empty rectangle gives a finite, positive
    // ratio.
    return std::max(pixels.width, 1.0f) / std::max(pixels.height, 1.0f);
}

Mat4 Camera::cameraToWorldMatrix() const {
    // The node looks along +z, but view space looks along -z, hence the flipped axis. The node's
    // own scale is left out.
    return TRS(node()->position(), node()->rotation(), {1, 1, -1});
}
Mat4 Camera::worldToCameraMatrix() const {
    return glm::inverse(cameraToWorldMatrix());
}

Mat4 Camera::projectionMatrix() const {
    // An override wins over the field of view, the planes and the aspect, which then have no
    // effect on the matrix.
    if (m_settings.projection)
        return *m_settings.projection;
    if (!orthographic()) {
        // Only the perspective case raises the near plane; an orthographic one may start at 0 or
        // behind the camera.
        return glm::perspectiveRH_NO(glm::radians(fieldOfView()), aspect(),
                                     std::max(nearClipPlane(), kNearestPerspectivePlane), farClipPlane());
    }
    // A size of 5 at an aspect of 1.6 spans 8 units to each side and 5 up and down.
    const Vec2 half = orthographicSize() * Vec2(aspect(), 1);
    return glm::orthoRH_NO(-half.x, half.x, -half.y, half.y, nearClipPlane(), farClipPlane());
}

Vec3 Camera::WorldToViewportPoint(const Vec3& point) const {
    const Vec3 inView = TransformPoint(worldToCameraMatrix(), point);
    // Clip coordinates from -1 to 1 become 0 to 1. View space has its z negative in front of the
    // camera, so the negation makes the distance positive there and negative behind.
    return {Vec2(ProjectPoint(projectionMatrix(), inView)) * 0.5f + 0.5f, -inView.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& point) const {
    const Rect pixels = pixelRect();
    // The factor of 1 keeps z as a distance. In a rectangle 960 wide that starts at 960, a
    // viewport x of 0.5 becomes pixel 1440.
    return Vec3(pixels.x, pixels.y, 0) + WorldToViewportPoint(point) * Vec3(pixels.width, pixels.height, 1);
}

Ray Camera::ScreenPointToRay(const Vec2& point) const {
    const Rect pixels = pixelRect();
    // The reverse of WorldToScreenPoint: pixel 1440 in a rectangle from 960 to 1920 gives 0, the
    // centre.
    const Vec2 inClip = (point - Vec2(pixels.x, pixels.y)) / Vec2(pixels.width, pixels.height) * 2.0f - 1.0f;
    // In view space, where a near plane a millimetre away does not drown in the camera's position.
    const Mat4 clipToView = glm::inverse(projectionMatrix());
    const Vec3 onNearPlane = ProjectPoint(clipToView, {inClip, -1});
    // Depth -1 is the near plane in clip space and 0 lies behind it. The difference of the two
    // points gives the direction for perspective and orthographic projections alike.
    const Vec3 farther = ProjectPoint(clipToView, {inClip, 0});
    const Mat4 viewToWorld = cameraToWorldMatrix();
    return {TransformPoint(viewToWorld, onNearPlane),
            glm::normalize(TransformVector(viewToWorld, farther - onNearPlane))};
}

void Camera::CopyFrom(const Camera& other) {
    // This includes the target, the viewport and a projection override. The replacement shader,
    // the command buffers and the enabled state stay as they are.
    m_settings = other.m_settings;
    node()->setPosition(other.node()->position());
    node()->setRotation(other.node()->rotation());
}

void Camera::SetReplacementShader(Handle<Shader> shader, std::string tag) {
    m_replacement = shader;
    m_replacementTag = std::move(tag);
}

void Camera::ResetReplacementShader() {
    SetReplacementShader({}, {});
}

void Camera::AddCommandBuffer(CameraEvent event, std::shared_ptr<const CommandBuffer> buffer) {
    // Refused here, because RunCommandBuffers calls each buffer without a check.
    if (!buffer)
        throw NullReferenceError("The command buffer is missing.");
    m_commandBuffers.emplace_back(event, std::move(buffer));
}

void Camera::RemoveCommandBuffer(CameraEvent event, const std::shared_ptr<const CommandBuffer>& buffer) {
    // Compares the event and the pointer, and removes every equal entry: a buffer added twice for
    // one event goes completely, but stays listed for the other event.
    std::erase(m_commandBuffers, std::pair(event, buffer));
}

void Camera::RunCommandBuffers(CameraEvent event) {
    for (const auto& [when, buffer] : m_commandBuffers) {
        if (when == event)
            buffer->Execute();
    }
}

void Camera::Render() {
    RenderWithShader(m_replacement, m_replacementTag);
}

void Camera::RenderWithShader(const Handle<Shader>& shader, const std::string& tag) {
    // The flag belongs to this camera, so another camera may still render from inside one of its
    // hooks.
    if (m_rendering)
        throw InvalidOperationError("A camera cannot render from inside its own render.");
    const RenderScope scope(m_rendering);
    // Any hook may destroy the camera.
    const auto ownComponents = [this] {
        return isDestroyed() ? std::vector<Handle<Component>>() : node()->components();
    };

    CallHooks<CameraHooks>(ownComponents(), [](CameraHooks& hooks) { hooks.OnPreRender(); });
    if (isDestroyed())
        return;
    // Copied after the pre-render hooks, so they can still change the target; later changes to it
    // wait for the next render.
    const RenderTarget target = m_settings.target;
    // Decided before the drawing. If a hook destroys the target texture later, the image hooks are
    // skipped instead of being given the screen.
    const bool onScreen = !targetTexture();
    const auto activate = [&] { gl::Pipeline::instance().SetTarget(target, m_settings.viewport); };
    activate();
    Draw(shader, tag);

    CallHooks<CameraHooks>(ownComponents(), [&](CameraHooks& hooks) {
        activate();
        hooks.OnPostRender();
    });
    CallHooks<CameraObserver>(lists().observers, [&](CameraObserver& observer) {
        activate();
        // Asked for each observer, since the one before may have destroyed the camera.
        if (!isDestroyed())
            observer.OnCameraPostRender(this);
    });
    CallHooks<CameraHooks>(ownComponents(), [&](CameraHooks& hooks) {
        // Looked up anew for each hook, because the previous one may have destroyed the texture.
        const Handle<RenderTexture> image = onScreen ? gl::ScreenTexture() : target.colors[0];
        activate();
        if (image)
            hooks.OnRenderImage(image, image);
    });
}

void Camera::Draw(const Handle<Shader>& replacement, const std::string& tag) {
    gl::Pipeline& pipeline = gl::Pipeline::instance();
    // The view must be set before the draw list is built, which takes it from the pipeline. The
    // last vector carries the near plane, the far plane and 1 for orthographic or 0 for
    // perspective.
    pipeline.SetView(
        {worldToCameraMatrix(), projectionMatrix(), Vec4(nearClipPlane(), farClipPlane(), orthographic(), 0)});
    // Skinning comes first, so that it does not split the pass into the target in two.
    const gl::DrawList draws(*this, pipeline.view(), replacement ? replacement->effect().get() : nullptr, tag);

    // Skybox clears the colour too, so the background colour shows when there is no sky to draw.
    // Depth leaves the colour alone, and Nothing clears neither.
    const bool clearsColor = clearFlags() == CameraClearFlags::Skybox || clearFlags() == CameraClearFlags::SolidColor;
    pipeline.Clear(clearFlags() != CameraClearFlags::Nothing, clearsColor, backgroundColor(), 1);
    // A replacement shader suppresses the sky, as the sky's material would otherwise draw with its
    // own shader.
    if (const Handle<Material> sky = lists().skybox;
        clearFlags() == CameraClearFlags::Skybox && !replacement && sky && sky->effect()) {
        pipeline.DrawFullScreen({*sky->effect(), 0, *sky});
    }
    // These run after the clear and the sky, so a buffer for this event already finds both in the
    // target.
    RunCommandBuffers(CameraEvent::BeforeOpaque);
    draws.DrawOpaque();
    RunCommandBuffers(CameraEvent::AfterOpaque);
    if (m_settings.drawsTransparent)
        draws.DrawTransparent();
}

} // namespace engine
