#pragma once

#include "core/Types.h"
#include "engine/graphics/Camera.h"

class AvatarEx;

namespace engine {
class Material;
class Mesh;
class RenderTexture;
} // namespace engine

namespace SdkApp {

/// A picture in the picture: a second camera, standing at a camera clip's pose, renders layer 0 into a texture of its
/// own, which is drawn over the main camera's picture in a rectangle of the screen.
class AvatarViewport final : public engine::Component, public engine::CameraObserver {
public:
    /// Which side of the screen the rectangle's width and height are fractions of; with None each is of its own side.
    /// The texture is as many pixels as that, and the rectangle keeps its shape on any screen.
    enum class BaseAxis { None, Width, Height };

    /// Destroys the node of the viewport shown before, if any, and shows a new one on a node of its own. The rectangle
    /// is in fractions of the screen from its top left. The viewport shows whatever is on layer 0, not only the avatar.
    /// Hold the answer weakly: the next call destroys it.
    static Handle<AvatarViewport> ShowShared(const Handle<AvatarEx>& avatarEx, float x, float y, float width,
                                             float height, BaseAxis baseAxis);
    /// The one shown; none once it is destroyed.
    static Handle<AvatarViewport> shared();

    /// Puts the camera into the end pose of that clip of the scene's clip player; an unknown clip changes nothing.
    void SetCameraClip(std::string_view clipName);
    /// Draws the texture over the screen with this material, or with the default one for none.
    void SetOverlayMaterial(Handle<engine::Material> material);

    /// The picture of the viewport's camera.
    Handle<engine::RenderTexture> texture() const { return _RT; }
    Handle<engine::Camera> viewportCamera() const { return _ViewportCamera; }

private:
    void Initialize(float x, float y, float width, float height, BaseAxis baseAxis);
    void Awake() override;
    void LateUpdate() override;
    void OnCameraPostRender(Handle<engine::Camera> camera) override;
    void OnDestroy() override;

    Owned<engine::RenderTexture> _RT;
    Handle<engine::Camera> _ViewportCamera;
    Owned<engine::Material> _ClearColorMat;
    Owned<engine::Material> m_defaultOverlayMat;
    Handle<engine::Material> _ScreenOverlayMat;
    Owned<engine::Mesh> _ScreenOverlayMesh;
};

} // namespace SdkApp
