#pragma once

#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/scene/Component.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Camera;
class Shader;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

struct Ray {
    Vec3 origin{0};
    /// Of unit length.
    Vec3 direction{0, 0, 1};
};

/// A component that also derives from this is called, while it is enabled, in every render of the camera on its node.
class CameraHooks {
public:
    virtual ~CameraHooks() = default;

    /// First of all; the hook may still move the camera.
    virtual void OnPreRender() {}
    /// After the geometry, with the camera's target active and its view set.
    virtual void OnPostRender() {}
    /// Last, in the order of the components. The camera draws straight into its target, so source and destination are
    /// one texture (the screen's, for a camera without a target): copying one to the other costs nothing, and a pass
    /// from one to the other reads a copy.
    virtual void OnRenderImage(Handle<RenderTexture> /*source*/, Handle<RenderTexture> /*destination*/) {}
};

/// A component that also derives from this is called, while it is enabled and listed with Camera::AddObserver,
/// after the post-render hooks of every camera.
class CameraObserver {
public:
    virtual ~CameraObserver() = default;
    virtual void OnCameraPostRender(Handle<Camera> camera) = 0;
};

/// Draws the scene from its node, looking along +z. Enabled cameras render every frame in the order of their depths;
/// any camera renders when it is told to, also from inside another camera's hook.
class Camera : public Component {
public:
    static constexpr int kAllLayers = -1;

    /// The first enabled camera whose node is tagged "MainCamera", or none.
    static Handle<Camera> main();
    static void AddObserver(Handle<Component> observer);
    static void RemoveObserver(const Handle<Component>& observer);

    CameraClearFlags clearFlags() const { return m_settings.clearFlags; }
    void setClearFlags(CameraClearFlags flags) { m_settings.clearFlags = flags; }
    const Color& backgroundColor() const { return m_settings.backgroundColor; }
    void setBackgroundColor(const Color& color) { m_settings.backgroundColor = color; }
    /// Bit n shows layer n.
    int cullingMask() const { return m_settings.cullingMask; }
    void setCullingMask(int mask) { m_settings.cullingMask = mask; }
    float depth() const { return m_settings.depth; }
    void setDepth(float depth) { m_settings.depth = depth; }

    /// Vertical, in degrees.
    float fieldOfView() const { return m_settings.fieldOfView; }
    void setFieldOfView(float degrees) { m_settings.fieldOfView = degrees; }
    bool orthographic() const { return m_settings.orthographic; }
    void setOrthographic(bool orthographic) { m_settings.orthographic = orthographic; }
    /// Half the height.
    float orthographicSize() const { return m_settings.orthographicSize; }
    void setOrthographicSize(float size) { m_settings.orthographicSize = size; }
    float nearClipPlane() const { return m_settings.nearClipPlane; }
    void setNearClipPlane(float distance) { m_settings.nearClipPlane = distance; }
    float farClipPlane() const { return m_settings.farClipPlane; }
    void setFarClipPlane(float distance) { m_settings.farClipPlane = distance; }
    /// Whether the materials past the opaque queues are drawn, after the opaque ones.
    bool drawsTransparent() const { return m_settings.drawsTransparent; }
    void setDrawsTransparent(bool draws) { m_settings.drawsTransparent = draws; }
    /// When not empty, only the materials whose shader has this keyword are drawn.
    const std::string& drawnKeyword() const { return m_settings.drawnKeyword; }
    void setDrawnKeyword(std::string keyword) { m_settings.drawnKeyword = std::move(keyword); }

    /// The first colour texture of the target; none for the screen, and once the texture is destroyed.
    Handle<RenderTexture> targetTexture() const { return m_settings.target.colors[0]; }
    void setTargetTexture(const Handle<RenderTexture>& texture) { m_settings.target = texture; }
    void SetTargetBuffers(const RenderTarget& target) { m_settings.target = target; }

    /// The part of the target that is drawn, in pixels from the bottom left. It is kept as fractions of the target.
    Rect pixelRect() const;
    void setPixelRect(const Rect& pixels);
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Mat4 worldToCameraMatrix() const;
    Mat4 cameraToWorldMatrix() const;
    Mat4 projectionMatrix() const;
    /// Overrides the projection that follows from the settings, until it is reset.
    void setProjectionMatrix(const Mat4& projection) { m_settings.projection = projection; }
    void ResetProjectionMatrix() { m_settings.projection.reset(); }

    /// x and y from 0 to 1, or in pixels, from the bottom left; z is the distance along the camera's forward axis.
    Vec3 WorldToViewportPoint(const Vec3& point) const;
    Vec3 WorldToScreenPoint(const Vec3& point) const;
    /// Starts on the near plane.
    Ray ScreenPointToRay(const Vec2& point) const;

    /// Takes all the settings above and the other camera's position and rotation in the world.
    void CopyFrom(const Camera& other);

    /// See "Replacement" in docs/shaders.md.
    void SetReplacementShader(Handle<Shader> shader, std::string tag);
    void ResetReplacementShader();
    void AddCommandBuffer(CameraEvent event, std::shared_ptr<const CommandBuffer> buffer);
    void RemoveCommandBuffer(CameraEvent event, const std::shared_ptr<const CommandBuffer>& buffer);

    /// Renders now, even when disabled, and leaves the active target and view as they were. Exceptions of hooks pass
    /// through.
    void Render();
    void RenderWithShader(const Handle<Shader>& shader, const std::string& tag);

private:
    struct Settings {
        CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
        Color backgroundColor{0, 0, 0, 0};
        int cullingMask = kAllLayers;
        float depth = 0;
        float fieldOfView = 60;
        bool orthographic = false;
        float orthographicSize = 5;
        float nearClipPlane = 0.3f;
        float farClipPlane = 1000;
        bool drawsTransparent = true;
        std::string drawnKeyword;
        RenderTarget target;
        Vec4 viewport{0, 0, 1, 1};
        std::optional<Mat4> projection;
    };

    void OnEnable() override;
    void OnDisable() override;
    void Draw(const Handle<Shader>& replacement, const std::string& tag);
    void RunCommandBuffers(CameraEvent event);

    Settings m_settings;
    Handle<Shader> m_replacement;
    std::string m_replacementTag;
    std::vector<std::pair<CameraEvent, std::shared_ptr<const CommandBuffer>>> m_commandBuffers;
    bool m_rendering = false;
};

} // namespace engine
